#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractItemModel;
class QChartView;
class QComboBox;

namespace zq::members {

// The chart page of the report windows: one series over the rows of a result
// model, labels from the field chosen in the X list, values from the field
// chosen in the Y list. Both lists start on their first entries, so the chart
// shows as soon as there are rows.
class ReportChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { VerticalBar, HorizontalBar, Pie, Line };
    // A list entry: the caption shown and the field it binds (empty: none).
    struct Entry {
        QString caption;
        QString field;
    };

    explicit ReportChart(QWidget *parent = nullptr);

    QComboBox *cbX = nullptr;      // "X轴"
    QComboBox *cbY = nullptr;      // "Y轴"
    QChartView *chartView = nullptr;

    // The rows shown; the chart follows the model's changes.
    void setModel(QAbstractItemModel *model);
    void setEntries(const QList<Entry> &x, const QList<Entry> &y);
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }

    // What the chart shows now.
    QString labelField() const { return m_labelField; }
    QString valueField() const { return m_valueField; }
    QStringList labels() const { return m_labels; }
    QList<double> values() const { return m_values; }
    int seriesCount() const;

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int columnOf(const QString &field) const;
    void pick();

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    Kind m_kind = Kind::VerticalBar;
    QString m_labelField, m_valueField;
    QStringList m_labels;
    QList<double> m_values;
};

} // namespace zq::members
