#include "app/bannerimage.h"

#include <QImage>
#include <QPainter>
#include <QResource>

#include <algorithm>

BannerImage::BannerImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void BannerImage::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void BannerImage::setMaxPictureHeight(int height)
{
    maxPictureHeight_ = height;
    update();
}

QRect BannerImage::pictureRect(const QSize& area) const
{
    if (picture_.isNull() || area.isEmpty())
        return {};
    const QSize bound(area.width(), std::min(area.height(), maxPictureHeight_));
    const QSize size = picture_.size().scaled(bound, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                 size);
}

void BannerImage::paintEvent(QPaintEvent*)
{
    const QRect target = pictureRect(size());
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture_);
}

QPixmap rawRgbPicture(const QString& resource, QSize size)
{
    const QByteArray pixels = QResource(resource).uncompressedData();
    const qsizetype rowBytes = qsizetype{size.width()} * 3;
    if (size.isEmpty() || pixels.size() != rowBytes * size.height())
        return {};
    // Read in place: the pixmap's own pixels are converted straight from the resource.
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size.width(),
                       size.height(), rowBytes, QImage::Format_RGB888);
    return QPixmap::fromImage(image);
}
