// The dialog's own title bar, where the platform leaves the frame to the
// client (Wayland): the title and a close box, and a drag that moves the
// window, as the template's caption and system menu allow. Qt's own Wayland
// frame would offer minimise and maximise too.
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_private.h"

#include <QLayout>
#include <QMouseEvent>
#include <QWindow>

namespace qtbackend {

namespace {

constexpr int kCaptionPadding = 6;  // above and below the title's line
constexpr int kCloseBoxMargin = 2;  // around the close box, inside the bar

}  // namespace

CaptionBar::CaptionBar(QWidget* dialog) : QWidget(dialog)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, dialog->width(), QFontMetrics(bold).height() + kCaptionPadding);
    dialog->installEventFilter(this);
}

bool CaptionBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        resize(parentWidget()->width(), height());
    if (watched == parent() && event->type() == QEvent::WindowTitleChange)
        update();
    return false;
}

QWidget* CaptionOf(QWidget* window)
{
    for (QObject* child : window->children())
        if (auto* caption = dynamic_cast<CaptionBar*>(child))
            return caption;
    return nullptr;
}

void GiveBoxOwnCaption(QWidget* box)
{
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* caption = new CaptionBar(box);
    if (QLayout* layout = box->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + caption->height());
        layout->setContentsMargins(margins);
    }
}

QRect CaptionBar::CloseBox() const
{
    int side = height() - 2 * kCloseBoxMargin;
    return {width() - kCloseBoxMargin - side, kCloseBoxMargin, side, side};
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    bool active = window()->isActiveWindow();
    QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(rect(), palette().color(group, QPalette::Highlight));
    painter.setPen(palette().color(group, QPalette::HighlightedText));
    QRect title = rect().adjusted(kCaptionPadding, 0, -height(), 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     window()->windowTitle());

    QRect box = CloseBox();
    painter.fillRect(box, palette().color(closePressed_ ? QPalette::Mid : QPalette::Button));
    FillFrame(painter, box, palette().color(QPalette::Dark), box.left(), box.left());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
    QRectF cross = QRectF(box).adjusted(box.width() * 0.3, box.height() * 0.3, -box.width() * 0.3,
                                        -box.height() * 0.3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (CloseBox().contains(event->position().toPoint())) {
        closePressed_ = true;
        update();
    } else if (QWindow* handle = window()->windowHandle()) {
        handle->startSystemMove();
    }
}

void CaptionBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        update();  // the active and inactive colours
    QWidget::changeEvent(event);
}

// As a button does: the click counts where it is released on the box.
void CaptionBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!closePressed_ || event->button() != Qt::LeftButton)
        return;
    closePressed_ = false;
    update();
    if (CloseBox().contains(event->position().toPoint()))
        window()->close();
}

}  // namespace qtbackend
