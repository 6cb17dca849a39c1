#pragma once
#include "Report.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zq::printing {

class ReportPreview;
class DesignView;

// The band designer: bands stacked on a QGraphicsView, objects placed and moved with
// the mouse, a property panel for the selected object or band, the page set-up, the
// variables and fields the caller offers (double-click or drag inserts "[Name]"), a
// live preview with the caller's sample data, save and load.
class ReportDesigner : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The template being designed, with the variables and sample data of the preview.
    Report &report() { return m_report; }
    bool load(const QString &fileName);  // false: errorString(), the designer starts empty
    bool save(const QString &fileName = QString()); // empty: the file last loaded or saved
    QString errorString() const { return m_report.errorString(); }
    QString userMessage() const { return m_report.userMessage(); }

    // Names offered in the list. Variables keep their value for the preview.
    void setVariables(const QVariantMap &variables);
    void setDataSet(const QString &name, const DataSet &sample);

    // Editing, as the buttons do it (also for callers and tests).
    void addBand(BandType type);
    void addObject(ObjectKind kind, const QPointF &sceneMm = QPointF(-1, -1));
    // Inserts "[name]" into the selected text, or a new text object at that point.
    void insertName(const QString &token, const QPointF &sceneMm = QPointF(-1, -1));
    void deleteSelected();
    // Selection by position in the template (band index, object index or -1 for the band).
    void select(int band, int object);
    int selectedBand() const { return m_selBand; }
    int selectedObject() const { return m_selObject; }
    // Moves the selected object to (x, y) mm inside its band, as a drag does.
    void moveSelectedTo(const QPointF &mm);
    void refreshPreview();
    // Top of a band on the sheet (mm), below its caption strip.
    double bandTop(int band) const;

    // Scene scale: scene units per millimetre.
    static constexpr double kScale = 4.0;

    QPushButton *btnOpen = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnAddText = nullptr;
    QPushButton *btnAddLine = nullptr;
    QPushButton *btnAddRect = nullptr;
    QPushButton *btnAddPicture = nullptr;
    QComboBox *cboBandType = nullptr;
    QPushButton *btnAddBand = nullptr;
    QPushButton *btnDelete = nullptr;
    QComboBox *cboPage = nullptr;
    QDoubleSpinBox *spnPageWidth = nullptr;
    QDoubleSpinBox *spnPageHeight = nullptr;
    QDoubleSpinBox *spnMargin = nullptr;
    QListWidget *lstNames = nullptr;
    QPlainTextEdit *edtText = nullptr;
    QDoubleSpinBox *spnX = nullptr;
    QDoubleSpinBox *spnY = nullptr;
    QDoubleSpinBox *spnW = nullptr;
    QDoubleSpinBox *spnH = nullptr;
    QDoubleSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QCheckBox *chkStretch = nullptr;
    QComboBox *cboAlign = nullptr;
    QDoubleSpinBox *spnBandHeight = nullptr;
    QComboBox *cboBandDataSet = nullptr;
    QCheckBox *chkNewPage = nullptr;
    QCheckBox *chkCurrentRow = nullptr;
    QLineEdit *edtGroup = nullptr;
    ReportPreview *preview = nullptr;

signals:
    void changed();

private:
    friend class DesignView;
    void rebuildScene();
    void fillNames();
    void showProperties();
    void applyProperties();
    void applyPage();
    void modelChanged();
    void onSceneSelection();
    // Band index and object position (mm in the band) of a scene point.
    int bandAt(const QPointF &sceneMm, QPointF *inBand) const;
    ReportObject *current();

    Report m_report;
    QVariantMap m_variables;
    QMap<QString, DataSet> m_samples;
    QGraphicsScene *m_scene = nullptr;
    DesignView *m_view = nullptr;
    QTimer *m_previewTimer = nullptr;
    int m_selBand = -1;
    int m_selObject = -1;
    bool m_updating = false;
};

} // namespace zq::printing
