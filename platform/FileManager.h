#pragma once

#include <QString>

#include <functional>
#include <variant>

// The desktop's file manager: whether it is the front application, the folder its front window
// shows, and selecting a file in it.
namespace platform {

struct FolderLookupError {
    enum class Kind { notAllowed, other };
    Kind kind { Kind::other };
    QString description;
};

class FileManager {
public:
    virtual ~FileManager() = default;
    // Whether the application with this identifier is the desktop's file manager.
    virtual bool isFileManager(const QString& bundleIdentifier) = 0;
    // Called when the desktop names another file manager (the user changed the handler).
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }
    // The folder a paste in the file manager's front window would go to.
    virtual std::variant<QString, FolderLookupError> insertionFolder() = 0;
    virtual void select(const QString& path) = 0;
};

} // namespace platform
