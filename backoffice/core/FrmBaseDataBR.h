#pragma once
#include "FrmBase.h"
#include "Vault.h"

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QToolButton;

namespace zq {
class Db;
}

// "数据操作" (module 1003): backs the database in use up into a .cbt file or
// restores it from one; either ends the program on success.
class TFrmBaseDataBR : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseDataBR(QWidget *parent = nullptr);

    zq::vault::Site Site = zq::vault::Site::current();
    zq::Db *Live = nullptr;   // the program's connection, closed for a restore

    QLabel *Image1;
    QTabBar *bsSkinTabControl1;      // 备份数据 / 恢复数据
    QLineEdit *edtFile;              // 文件 (read-only)
    QToolButton *btnFile;            // opens the file dialog
    QProgressBar *ProgressBar1;
    QPushButton *btnAction;          // caption of the selected tab
    QPushButton *btnHelp;            // 帮助(&F1)
    QPushButton *btnClose;           // 关闭

    // Ends the program after a backup or restore; replaced by tests.
    static std::function<void()> endProgram;
    // Asks for the file (save dialog when saving); replaced by tests.
    static std::function<QString(QWidget *parent, bool save, const QString &folder)> chooseFile;

public slots:
    void bsSkinTabControl1Change(int index);
    void btnFileClick();
    void btnActionClick();

private:
    void runBackup(const QString &file);
    void runRestore(const QString &file);
    zq::vault::Progress progress();
};
