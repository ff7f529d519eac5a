// A window of Qt widgets with a menu bar, a form and buttons, for the recognition benchmark's
// screenshots of real programs: it shows itself and writes the texts it shows, one line per row
// of the window as it reads, to the file named by its argument.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("계정 설정"));
    for (const QString& menu :
         { QStringLiteral("파일"), QStringLiteral("편집"), QStringLiteral("보기"), QStringLiteral("Help") })
        window.menuBar()->addMenu(menu);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* account = new QGroupBox(QStringLiteral("Account"));
    auto* form = new QFormLayout(account);
    form->addRow(QStringLiteral("이름"), new QLineEdit(QStringLiteral("김민준")));
    form->addRow(QStringLiteral("Email"), new QLineEdit(QStringLiteral("minjun@example.com")));
    form->addRow(QStringLiteral("부서"), new QLineEdit(QStringLiteral("개발팀")));
    layout->addWidget(account);
    layout->addWidget(new QCheckBox(QStringLiteral("알림 받기")));
    layout->addWidget(new QCheckBox(QStringLiteral("Remember this device")));
    layout->addWidget(new QLabel(QStringLiteral("변경 사항은 다음 로그인부터 적용됩니다.")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("저장")));
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    window.setCentralWidget(central);
    window.resize(520, 380);
    window.show();

    if (argc > 1) {
        QFile truth(QString::fromLocal8Bit(argv[1]));
        if (truth.open(QIODevice::WriteOnly | QIODevice::Truncate))
            truth.write(
                QStringLiteral(
                    "파일 편집 보기 Help\nAccount\n이름 김민준\nEmail minjun@example.com\n부서 개발팀\n알림 받기\n"
                    "Remember this device\n변경 사항은 다음 로그인부터 적용됩니다.\n저장 Cancel\n")
                    .toUtf8());
    }
    return app.exec();
}
