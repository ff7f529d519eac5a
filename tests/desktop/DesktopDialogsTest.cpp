#include "TestSupport.h"
#include "platform/desktop/DesktopDialogs.h"
#include "platform/desktop/DesktopInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using platform::Alert;
using platform::alertFirstButton;
using platform::DesktopDialogs;

namespace {

// The file dialog remembers its last folder in Qt's own settings file: keep that file in a
// temporary folder, also when the test runs outside CTest's private home.
class DialogSettingsFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};
const auto* dialogSettingsFolder = ::testing::AddGlobalTestEnvironment(new DialogSettingsFolder);

// Answers modal dialogs from inside their event loop, as a user would, until it goes out of
// scope. It acts again on every tick while a dialog stays open, so an answer the dialog ignored
// (a file list not loaded yet) is repeated instead of leaving the test hanging.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> act)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [act] {
            if (QWidget* modal = QApplication::activeModalWidget())
                act(modal);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

QAbstractButton* buttonTitled(QWidget* box, const QString& text)
{
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

const Alert clearAlert { QStringLiteral("클립보드 기록을 지우시겠습니까?"), QStringLiteral("고정한 항목은 남기고 나머지를 모두 지웁니다.\n되돌릴 수 없습니다."),
                         { QStringLiteral("지우기"), QStringLiteral("취소") }, 0 };

} // namespace

TEST(DesktopDialogsTest, AlertBoxCarriesTextsRolesAndDefault)
{
    std::unique_ptr<QMessageBox> box(DesktopDialogs::alertBox(QStringLiteral("소르벨"), clearAlert));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("소르벨"));
    EXPECT_EQ(box->text(), clearAlert.message);
    EXPECT_EQ(box->informativeText(), clearAlert.informative);
    QAbstractButton* erase = buttonTitled(box.get(), QStringLiteral("지우기"));
    QAbstractButton* cancel = buttonTitled(box.get(), QStringLiteral("취소"));
    ASSERT_TRUE(erase && cancel);
    EXPECT_EQ(box->buttonRole(erase), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_EQ(box->defaultButton(), erase);
    EXPECT_EQ(box->escapeButton(), cancel);

    const Alert settings { QStringLiteral("권한"), QString(), { QStringLiteral("설정 열기"), QStringLiteral("나중에") }, -1 };
    std::unique_ptr<QMessageBox> plain(DesktopDialogs::alertBox(QStringLiteral("소르벨"), settings));
    EXPECT_EQ(plain->buttonRole(buttonTitled(plain.get(), QStringLiteral("설정 열기"))), QMessageBox::AcceptRole);
    EXPECT_EQ(plain->defaultButton(), buttonTitled(plain.get(), QStringLiteral("설정 열기")));
}

// Guards against the answer following the box's own button order (sorted by role) instead of
// the alert's: choosing "지우기" must answer the first button, whatever the layout.
TEST(DesktopDialogsTest, RunAnswersTheIndexOfTheChosenButton)
{
    DesktopDialogs dialogs(QStringLiteral("소르벨"));
    const Alert three { QStringLiteral("셋"), QString(), { QStringLiteral("하나"), QStringLiteral("둘"), QStringLiteral("셋째") }, 1 };
    struct Case {
        Alert alert;
        QString click; // empty: closed with Escape
        int answer;
    };
    const QList<Case> cases {
        { clearAlert, QStringLiteral("지우기"), alertFirstButton },
        { clearAlert, QStringLiteral("취소"), alertFirstButton + 1 },
        { clearAlert, QString(), alertFirstButton + 1 },
        { three, QStringLiteral("둘"), alertFirstButton + 1 },
        { three, QStringLiteral("셋째"), alertFirstButton + 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.click));
        ModalAnswerer answerer([c](QWidget* box) {
            if (c.click.isEmpty())
                static_cast<QDialog*>(box)->reject();
            else
                buttonTitled(box, c.click)->click();
        });
        EXPECT_EQ(dialogs.run(c.alert), c.answer);
    }
}

TEST(DesktopDialogsTest, ChooserStartsInAnExistingFolderAndReturnsTheChosenEntries)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString first = root.filePath(QStringLiteral("org.keepassxc.KeePassXC.desktop"));
    const QString second = root.filePath(QStringLiteral("Bitwarden.desktop"));
    ASSERT_TRUE(testsupport::writeFile(first, "[Desktop Entry]\nName=KeePassXC\n"));
    ASSERT_TRUE(testsupport::writeFile(second, "[Desktop Entry]\nName=Bitwarden\n"));

    std::unique_ptr<QFileDialog> chooser(DesktopDialogs::applicationChooser(root.path(), QStringLiteral("기록하지 않을 앱을 고르십시오."), QStringLiteral("추가")));
    EXPECT_EQ(QDir(chooser->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("추가"));
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("기록하지 않을 앱을 고르십시오."));

    std::unique_ptr<QFileDialog> fallback(DesktopDialogs::applicationChooser(root.filePath(QStringLiteral("missing")), QString(), QString()));
    EXPECT_EQ(fallback->directory().absolutePath(), QStringLiteral("/usr/share/applications"));

    DesktopDialogs dialogs(QStringLiteral("소르벨"));
    std::optional<QStringList> chosen;
    {
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) { // a complaint about the choice: the test fails below
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            // Typed as the user would; selectFile() leaves a focused name field alone.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setText(QStringLiteral("\"org.keepassxc.KeePassXC.desktop\" \"Bitwarden.desktop\""));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chosen = dialogs.chooseApplications(root.path(), QStringLiteral("고르십시오"), QStringLiteral("추가"));
    }
    ASSERT_TRUE(chosen);
    QStringList sorted = *chosen;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList { second, first }));

    ModalAnswerer cancel([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseApplications(root.path(), QString(), QString()), std::nullopt);
}

// Qt's own words in the chooser (its labels and buttons) are Korean once the program has loaded
// Qt's Korean translations, as it does at start; English ones ("File name", "Cancel") would
// stand beside the program's Korean prompt.
TEST(DesktopDialogsTest, ChooserSpeaksKoreanWithQtsTranslations)
{
    ASSERT_TRUE(platform::DesktopInterface::installQtTranslations(*qApp)) << "Qt's Korean translations are missing";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    std::unique_ptr<QFileDialog> chooser(DesktopDialogs::applicationChooser(root.path(), QStringLiteral("기록하지 않을 앱을 고르십시오."), QStringLiteral("추가")));
    chooser->show();
    QStringList english;
    QStringList shown;
    for (const QString& label : { chooser->labelText(QFileDialog::FileName), chooser->labelText(QFileDialog::FileType),
                                  chooser->labelText(QFileDialog::Reject) })
        shown.append(label);
    for (QAbstractButton* button : chooser->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            shown.append(button->text());
    for (const QString& text : shown)
        if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
            english.append(text);
    EXPECT_TRUE(english.isEmpty()) << english.join(u'|').toStdString() << " among " << shown.join(u'|').toStdString();
    EXPECT_EQ(chooser->labelText(QFileDialog::Reject), QStringLiteral("취소"));
}
