#pragma once

class QWidget;

namespace zq::members {
// Registers the member windows (client file, cards, stored value, points,
// charge accounts) with the module dispatcher and sets the hooks the dine-in
// windows call.
void registerMemberModules();

// The two halves, each in its own file.
void registerClientModules();
void registerValueModules();
// The database-defined reports (TFrmRep, wired to the main window's report items)
// and the report centre with its fixed analyses, each in its own file.
void registerReportWindows();
void registerReportCentre();
// Daily specials (5102) and cash coupons (5103).
void registerSpecialsModules();

// The recharge and enquiry dialogs as the client file opens them, with its mask.
void openRechargeDialog(QWidget *parent, int rightsMask);
void openEnquiryDialog(QWidget *parent, int rightsMask);
} // namespace zq::members
