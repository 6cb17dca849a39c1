#pragma once
#include <QDialog>

#include <functional>

class QPushButton;
class QShortcut;

// Common ancestor of the back office's module windows, dialogs and pickers:
// Enter moves to the next field, F1 opens the help file, Ctrl+F1 the caption editor.
// Subclasses set objectName to the form's name (e.g. "FrmLogin"), which is also
// its section in language.cs.
class TFrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBase(QWidget *parent = nullptr);

    // Operator's rights mask for the window's module, set by the launcher.
    int RightsMask = 0;
    // Module tag, set by the launcher where it has one.
    int Tag = 0;

    QShortcut *F1 = nullptr;       // F1 -> F1Execute
    QShortcut *CtrlF1 = nullptr;   // Ctrl+F1 -> CtrlF1Execute

    // Whether the caption pass records texts (true) or applies them (false).
    // The common object installs its own; the default applies.
    static std::function<bool()> captionCaptureProvider;

    // A push button named for the caption pass and the tests; it never becomes
    // the default button, so Enter keeps moving between fields.
    static QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text);

public slots:
    // Opens <AppPath>/hlp.chm when it is there; otherwise does nothing.
    void F1Execute();
    // Edits this form's captions, then applies them at once.
    void CtrlF1Execute();

protected:
    // Hook for behaviour common to every form at show; derived forms call it first.
    virtual void FormShow() {}

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
