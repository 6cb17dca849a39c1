#pragma once
#include "Money.h"
#include "OrderRemarks.h"
#include "PosDialogs.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}

namespace zq::pos {

class ButtonPanel;

// "品注内容": composes the cooking-way note of a bill line and the surcharge the
// ways add. A way is added once: it counts as already there only when it
// equals a whole item of the note ("辣" may follow "微辣").
class TFrmBasePosBillKW : public QDialog {
    Q_OBJECT
public:
    TFrmBasePosBillKW(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);

    // In: the dish (0: none) and, in edtKw, the line's note.
    qint64 DishAutId = 0;
    // The note fits the line's column: a way that would not fit whole is not added.
    int NoteMaxBytes = 255;
    // Out.
    bool Accepted = false;
    QString Note;
    zq::Money Surcharge;

    // True when way is one of the ';'-separated items of note.
    static bool noteHasWay(const QString &note, const QString &way);

    QLineEdit *edtKw;          // the note
    QCheckBox *chkDefault;     // 出品默认
    ButtonPanel *pnlGroup;     // groups (B_JG)
    ButtonPanel *pnlWay;       // ways
    QPushButton *btnClear;     // 清除
    QPushButton *btnOk;        // 确定
    QPushButton *btnExit;      // 退出

    QList<zq::dinein::ProcessingWay> shownWays() const { return m_ways; }

public slots:
    void groupClicked(int index);
    void wayClicked(int index);
    void clearClicked();
    void okClicked();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildWays();

    zq::Db &m_db;
    PosDialogEnv m_env;
    QList<zq::dinein::WayGroup> m_groups;
    QList<zq::dinein::ProcessingWay> m_ways;
    qint64 m_group = 0; // 0: all ways
};

} // namespace zq::pos
