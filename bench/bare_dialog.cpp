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
    auto place = [](QWidget* widget, int x, int y, int w, int h) { widget->setGeometry(x, y, w, h); };
    place(new QPushButton("Exit", &dialog), 642, 366, 158, 26);
    place(new QLabel("Number to factor:", &dialog), 30, 90, 136, 15);
    place(new QLineEdit("28156293808444714733245429", &dialog), 174, 84, 520, 26);
    place(new QPushButton("Factor", &dialog), 656, 124, 100, 26);
    place(new QLabel("Factor Found:", &dialog), 54, 128, 92, 15);
    place(new QLineEdit(&dialog), 172, 126, 390, 26);
    place(new QLabel("Status:", &dialog), 30, 371, 48, 15);
    place(new QLineEdit("Ready", &dialog), 94, 366, 142, 26);
    place(new QGroupBox("Factorization with Pollard's Rho (MPIR only)", &dialog), 28, 56, 746, 109);
    place(new QGroupBox("PI^1000 (Taken from \"Many Digits\" Friendly Competition)", &dialog), 30,
          171, 744, 167);
    place(new QLabel("MPFR Version:", &dialog), 42, 19, 102, 15);
    place(new QLineEdit("4.2.0", &dialog), 150, 13, 86, 26);
    place(new QLabel("MPIR Version:", &dialog), 246, 13, 96, 15);
    place(new QLineEdit("6.2.1", &dialog), 356, 13, 80, 26);
    place(new QLabel("GMP Compatible Version:", &dialog), 458, 13, 174, 15);
    place(new QLineEdit("6.2.1", &dialog), 646, 13, 120, 26);
    place(new QPushButton("Calculate", &dialog), 666, 248, 100, 26);
    place(new QPlainTextEdit(&dialog), 40, 193, 606, 133);
    place(new QLabel("Time (s):", &dialog), 30, 339, 60, 15);
    place(new QLineEdit(&dialog), 94, 338, 142, 26);
    dialog.show();
    return application.exec();
}
