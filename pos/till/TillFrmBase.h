#pragma once
#include <QDialog>

namespace zq::pos {

// The base form of the till's windows: a plain dialog. Unlike the back office's
// it does nothing with keys; each form handles its own.
class TFrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBase(QWidget *parent = nullptr);

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;
};

} // namespace zq::pos
