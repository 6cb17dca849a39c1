#include "FrmBaseClient.h"
#include "MemberModules.h"

namespace zq::members {
void registerClientModules()
{
    registerClientWindows();
    // The stored-value dialogs open from the client file with its mask.
    TFrmBaseClient::openRecharge = [](QWidget *parent, qint64, int mask) { openRechargeDialog(parent, mask); };
    TFrmBaseClient::openEnquiry = [](QWidget *parent, qint64, int mask) { openEnquiryDialog(parent, mask); };
}
} // namespace zq::members
