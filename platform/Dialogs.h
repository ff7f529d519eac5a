#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Modal dialogs: alerts, the error alert and the application chooser.
namespace platform {

inline constexpr int alertFirstButton = 1000;

struct Alert {
    QString message;
    QString informative;
    QStringList buttons;          // the first is the default, confirming button
    int destructiveButton { -1 }; // index into buttons, or -1

    bool operator==(const Alert&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Runs the alert modally; answers alertFirstButton + the index of the chosen button.
    virtual int run(const Alert& alert) = 0;
    // Shows an alert that asks nothing: it does not wait for the user, takes the keyboard from
    // no one and closes with its button.
    virtual void notify(const Alert& alert) = 0;
    virtual void showError(const QString& description) = 0;
    // Lets the user pick applications; the paths of the chosen ones, or none when cancelled.
    virtual std::optional<QStringList> chooseApplications(const QString& startFolder, const QString& message,
                                                          const QString& prompt) = 0;
};

} // namespace platform
