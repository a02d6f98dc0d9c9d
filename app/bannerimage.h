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
