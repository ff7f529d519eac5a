#include "app/StatusIcon.h"

#include "system/AppInfo.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace StatusIcon {

namespace {

QPixmap render(int side, bool paused, bool trusted, const QColor& tint)
{
    QImage mark = AppInfo::mark(side);
    {
        QPainter painter(&mark);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(mark.rect(), tint);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paused ? 0.35 : 1.0);
    painter.drawImage(0, 0, mark);
    if (!trusted) {
        painter.setOpacity(1.0);
        QFont font;
        font.setBold(true);
        font.setPixelSize(qMax(8, side * 13 / 18 * 3 / 4));
        painter.setFont(font);
        painter.setPen(QColor(0xff, 0x95, 0x00));
        const QRect corner(side / 3, side / 3, side - side / 3, side - side / 3);
        painter.drawText(corner, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("⚠︎"));
    }
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon icon(bool paused, bool trusted, const QColor& tint)
{
    QIcon icon;
    for (int side : { 16, 18, 22, 24, 32, 36, 48, 64 })
        icon.addPixmap(render(side, paused, trusted, tint));
    return icon;
}

QString toolTip(bool trusted)
{
    if (trusted)
        return AppInfo::name();
    return AppInfo::name() + QStringLiteral(" — 손쉬운 사용 권한이 꺼져 있습니다. 눌러서 메뉴에서 켜십시오.");
}

} // namespace StatusIcon
