// The yardstick for mpdemo's start-up: a plain Qt program that shows a fixed
// dialog of the same twenty widgets, laid out by hand, with nothing else.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setWindowTitle("Bare dialog");
    dialog.setFixedSize(830, 405);
    QFont font("Arial");
    font.setPixelSize(13);
    dialog.setFont(font);
    enum Kind { Button, Label, Line, Group, Text };
    struct Control {
        Kind kind;
        const char* text;
        int x, y, width, height;
    };
    const Control controls[] = {
        {Button, "Exit", 642, 366, 158, 26},
        {Label, "Number to factor:", 30, 90, 136, 15},
        {Line, "28156293808444714733245429", 174, 84, 520, 26},
        {Button, "Factor", 656, 124, 100, 26},
        {Label, "Factor Found:", 54, 128, 92, 15},
        {Line, "", 172, 126, 390, 26},
        {Label, "Status:", 30, 371, 48, 15},
        {Line, "Ready", 94, 366, 142, 26},
        {Group, "Factorization with Pollard's Rho (MPIR only)", 28, 56, 746, 109},
        {Group, "PI^1000 (Taken from \"Many Digits\" Friendly Competition)", 30, 171, 744, 167},
        {Label, "MPFR Version:", 42, 19, 102, 15},
        {Line, "4.2.0", 150, 13, 86, 26},
        {Label, "MPIR Version:", 246, 13, 96, 15},
        {Line, "6.2.1", 356, 13, 80, 26},
        {Label, "GMP Compatible Version:", 458, 13, 174, 15},
        {Line, "6.2.1", 646, 13, 120, 26},
        {Button, "Calculate", 666, 248, 100, 26},
        {Text, "", 40, 193, 606, 133},
        {Label, "Time (s):", 30, 339, 60, 15},
        {Line, "", 94, 338, 142, 26},
    };
    for (const Control& control : controls) {
        QWidget* widget;
        switch (control.kind) {
        case Button:
            widget = new QPushButton(control.text, &dialog);
            break;
        case Label:
            widget = new QLabel(control.text, &dialog);
            break;
        case Line:
            widget = new QLineEdit(control.text, &dialog);
            break;
        case Group:
            widget = new QGroupBox(control.text, &dialog);
            break;
        default:
            widget = new QPlainTextEdit(control.text, &dialog);
        }
        widget->setGeometry(control.x, control.y, control.width, control.height);
    }
    dialog.show();
    return application.exec();
}
