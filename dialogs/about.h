#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TAboutBox;
}

// "About": the application title, icon, the program file's version and a fixed notice.
// Created anew for each use; OK ends it with 1.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

    // The file whose version the box shows: the running program's own executable.
    QString programFile;

    // Fills the box; runs each time it becomes active. When the version can't be read the
    // error is reported and the version label says the version is unknown.
    void FormActivate();
    // The file version of programFile as "%d.%d.%d.%d"; raises "Fixed file info not
    // available" when the file carries no version record.
    QString getVersionDetails() const;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
