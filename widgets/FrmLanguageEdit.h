#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// Caption editor ("语言修改"): the keys of one section of language.cs with their
// texts, in file order. "保存" writes them all back and reports message 1029.
class TFrmLanguageEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLanguageEdit(QWidget *parent = nullptr);

    // Name of the form whose captions are edited; set before showing.
    QString SectionName;

    QTreeWidget *bsSkinListView1 = nullptr;   // column 0: key, column 1: text
    QLineEdit *bsSkinEdit1 = nullptr;
    QPushButton *bsSkinSpeedButton1 = nullptr;   // "修改"
    QPushButton *sptOK = nullptr;                // "保存"
    QPushButton *sptClose = nullptr;             // "关闭"
    QPushButton *sptHelp = nullptr;              // "帮助"

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadSection();
    void changeSelected();
    void save();
};
