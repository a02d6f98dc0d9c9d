#pragma once

#include <QPixmap>
#include <QWidget>

// Shows a picture centred, scaled proportionally to fit the widget, never higher than
// maxPictureHeight. Transparent: it paints nothing but the picture.
class BannerImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(int maxPictureHeight READ maxPictureHeight WRITE setMaxPictureHeight)
public:
    explicit BannerImage(QWidget* parent = nullptr);

    QPixmap picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    int maxPictureHeight() const { return maxPictureHeight_; }
    void setMaxPictureHeight(int height);

    // Where the picture is drawn within a widget of the given size.
    QRect pictureRect(const QSize& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    int maxPictureHeight_ = 52;
};

// A picture kept as its bare pixels in a resource: three bytes each (red, green, blue), row by
// row from the top, nothing before or between them. Reading them takes no decoder; a null
// pixmap when the resource is missing or isn't size's pixels.
QPixmap rawRgbPicture(const QString& resource, QSize size);
