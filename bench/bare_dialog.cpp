// The yardstick for mpdemo's start-up: a plain Qt program that shows a fixed
// dialog of the same twenty widgets, placed from the dialog table at the
// template's pixels, with nothing else.
#include "dialog_table.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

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
    for (auto control = table.begin() + 1; control != table.end(); ++control)
        WidgetFor(*control, &dialog)
            ->setGeometry(control->left, control->top, control->width, control->height);
    dialog.show();
    return application.exec();
}
