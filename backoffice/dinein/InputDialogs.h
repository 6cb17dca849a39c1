#pragma once
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zq::dinein {

// Text outside the marks and the marked parts (marks included) of a text.
struct MarkedParts {
    QString outside;
    QString marked;
    int count = 0;
};

// A client chosen in the client picker.
struct ClientChoice {
    int id = -1;
    QString code;
    QString name;
};

// The small questions and window launchers that the front desk, master data and
// the charge accounts share. Windows that other parts of the program own are
// reached through the hooks below, which the program sets at start-up; an unset
// hook behaves as a window closed without a result.
class InputDialogs {
public:
    // Module tags of the windows launched with the operator's rights.
    static constexpr int ReservationTag = 31011;
    static constexpr int OpeningTag = 31022;
    static constexpr int TableBillTag = 31024;

    // The one-line input "输入": the entered text, empty when not confirmed.
    // maximum "0" (or empty) sets no limit.
    static QString InputText(const QString &prompt, const QString &initial, const QString &maximum,
                             QWidget *parent = nullptr);
    // The soft keypad: its text when closed with its confirm key, else empty.
    static QString SoftKeypadInput(const QString &initial, QWidget *parent = nullptr);
    // Splits text at single-character marks: text becomes the outside text, the
    // marked parts are returned and their number put into *count. A start mark
    // without an end mark ends the split: the rest stays outside.
    static QString SplitMarkedText(QChar startMark, QChar endMark, QString &text, int *count = nullptr);
    static MarkedParts splitMarked(QChar startMark, QChar endMark, const QString &text);
    // The surname picker: surname followed by "先生" or "女士", empty when cancelled.
    static QString SelectSurname(QWidget *parent = nullptr);
    // The client picker on page startPage (0 regular guests, 1 members, 2 groups):
    // the chosen Aut_ID, or -1 with code and name left as they were.
    static int SelectClient(int startPage, QString &code, QString &name, QWidget *parent = nullptr);
    // Charge-account entries: entryId -1 for a new one, clientId -1 when viewing;
    // rightsMask is the caller's (the entry's print preview gets it).
    static bool ShowRepaymentDialog(int entryId, int clientId, const QString &clientCode, const QString &clientName,
                                    QWidget *parent = nullptr, int rightsMask = 0);
    static bool ShowAdjustmentDialog(int entryId, int clientId, const QString &clientCode, const QString &clientName,
                                     QWidget *parent = nullptr, int rightsMask = 0);
    // The reservation window for CNo (empty: a new one); rightsMask 0 takes the
    // operator's mask of its module. No right: message "1064".
    static void OpenReservationForm(const QString &cno, int rightsMask, QWidget *parent = nullptr);
    // The table bill, with the operator's mask of its module.
    static void OpenTableBillForm(const QString &tableCode, const QString &billNo, bool noShareOpen,
                                  QWidget *parent = nullptr);
    // The opening dialog (mode 3: billNo carries a reservation's Aut_ID). Returns
    // false, leaving *resultBillNo alone, when the operator has no right.
    static bool OpenTableOpeningForm(const QString &tableCode, const QString &billNo, QString *resultBillNo,
                                     bool shared, int mode, QWidget *parent = nullptr);
    // The anomaly window on page (0 duplicate dish codes, 1 conflicting tables).
    static void ShowAnomalyWindow(int page, QWidget *parent = nullptr);

    // Hooks to the windows of other parts of the program.
    // Soft keypad: its text when confirmed, nullopt otherwise.
    static std::function<std::optional<QString>(QWidget *parent, const QString &initial)> softKeypad;
    // Client picker: the choice when confirmed, nullopt otherwise.
    static std::function<std::optional<ClientChoice>(QWidget *parent, int startPage)> selectClient;
    // Charge-account repayment and adjustment windows: their saved flag.
    static std::function<bool(QWidget *parent, int entryId, int clientId, const QString &clientCode,
                              const QString &clientName, int rightsMask)>
        repaymentDialog;
    static std::function<bool(QWidget *parent, int entryId, int clientId, const QString &clientCode,
                              const QString &clientName, int rightsMask)>
        adjustmentDialog;
    // Reservation window, shown modally with the rights mask given.
    static std::function<void(QWidget *parent, const QString &cno, int rightsMask)> reservationForm;
    // Table bill, shown modally with the rights mask given.
    static std::function<void(QWidget *parent, const QString &tableCode, const QString &billNo, bool noShareOpen,
                              int rightsMask)>
        tableBillForm;
    // Anomaly window on a page; shows itself only when it has warnings.
    static std::function<void(QWidget *parent, int page)> anomalyWindow;
    // The operator's rights mask for a module; default: golPub->GetRightsMask.
    static std::function<int(int tag)> rightsMask;

private:
    static int maskFor(int tag);
};

} // namespace zq::dinein
