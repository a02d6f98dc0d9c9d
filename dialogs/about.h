#pragma once

#include <QDialog>

// "About": the application title, icon, the program file's version and a fixed notice.
// Created anew for each use.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;
};
