#pragma once

class QWidget;

namespace zq::core {

// Caption pass over a form with language.cs (section = the form's objectName).
// captionCapture true: records the form's current texts for keys not yet in the
// file and changes nothing on screen. false: replaces texts with those in the file;
// a key missing from the file leaves the design text as it is.
// Handled by exact class: the form's title ("caption"), QLabel, QPushButton,
// QToolButton, QCheckBox, QRadioButton, QGroupBox, tab pages (key = page name),
// QAction and QMenu, each under its objectName. Other classes (combo boxes among
// them) and unnamed objects are left alone.
void translateForm(QWidget *form, bool captionCapture);

} // namespace zq::core
