// The yardstick for mpdemo's start-up and for what a screen reader costs: a
// plain Qt program that shows a fixed dialog of the same twenty widgets,
// placed from the dialog table at the template's pixels. Clicking "Factor"
// sets the three fields a job sets, as its start and, at the next turn of the
// event loop, its end.
#include "dialog_table.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <map>
#include <string>

#include "texts.h"

namespace {

QWidget* WidgetFor(const ControlRow& control, QWidget* dialog)
{
    QString text = QString::fromLatin1(control.text);
    if (control.kind == "push-button")
        return new QPushButton(text, dialog);
    if (control.kind == "label")
        return new QLabel(text, dialog);
    if (control.kind == "group-box")
        return new QGroupBox(text, dialog);
    if (control.kind == "multi-line-edit")
        return new QPlainTextEdit(text, dialog);
    return new QLineEdit(control.name == "IDC_NUMBER" ? kDefaultNumberText : text, dialog);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<ControlRow> table = ReadDialogTable(MPDEMO_DIALOG_TABLE);
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setWindowTitle("Bare dialog");
    dialog.setFixedSize(table.front().width, table.front().height);
    QFont font("Arial");
    font.setPixelSize(13);
    dialog.setFont(font);
    std::map<std::string, QWidget*> widgets;
    for (auto control = table.begin() + 1; control != table.end(); ++control) {
        QWidget* widget = WidgetFor(*control, &dialog);
        widget->setGeometry(control->left, control->top, control->width, control->height);
        // A frame drawn around controls made before it, which would take their clicks.
        if (control->kind == "group-box")
            widget->lower();
        widgets[control->name] = widget;
    }
    auto setText = [&](const char* name, const char* text) {
        static_cast<QLineEdit*>(widgets.at(name))->setText(QString::fromLatin1(text));
    };
    setText("IDC_STATUS", "Ready");
    QObject::connect(static_cast<QPushButton*>(widgets.at("IDC_FACTOR")), &QPushButton::clicked,
                     [&] {
                         setText("IDC_TIME", "");
                         setText("IDC_FACTOR_FOUND", "");
                         setText("IDC_STATUS", "Working...");
                         QTimer::singleShot(0, [&] {
                             setText("IDC_TIME", "0.000123");
                             setText("IDC_FACTOR_FOUND", "3");
                             setText("IDC_STATUS", "Ready");
                         });
                     });
    dialog.show();
    widgets.at("IDC_EXIT")->setFocus();
    return application.exec();
}
