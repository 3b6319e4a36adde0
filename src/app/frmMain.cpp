/*
 * Builds the main window and routes what happens in it to the objects that do the work: the
 * search, the reconnect, the File menu and the test views. Menu actions, buttons and port events
 * arrive in the handlers, which mostly forward them; the MainWindow overrides are the way back in,
 * to the panels, the holder text and the port. The constructor makes the port first, and Form_Load
 * later shows the window and starts the search. Closing the window depends on the answer that
 * Form_Unload gets from the File menu object.
 */
#include "app/frmMain.h"

#include "comm/MSComm.h"
#include "config/frmsetting.h"
#include "devicetest/TestViews.h"
#include "files/FileMenu.h"
#include "link/PortSearch.h"
#include "link/Reconnect.h"
#include "ui/AppInfo.h"
#include "ui/BoxFont.h"
#include "ui/FixedSize.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"
#include "ui/MenuAccess.h"
#include "ui/StatusTexts.h"
#include "ui/StyleRoom.h"
#include "ui/TextFit.h"
#include "ui/TwipsFonts.h"
#include "ui/WindowSetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

frmMain::frmMain()
{
#if defined(__GLIBC__)
    // The RS232 view's text (megabytes, reallocated as old text goes) would otherwise move
    // glibc's mmap threshold up and be carved from the heap, whose freed room is not given
    // back: the resident set then rose for minutes at a time under a steady flood. A fixed
    // threshold keeps large blocks mapped, returned to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppInfo::mainWindowTitle());
    WindowSetup::setFixedBorder(this);

    MSComm1 = new MSComm(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    // The slot goes through m_testViews, which is null until buildControls has run, so the port
    // must not raise OnComm before then.
    connect(MSComm1, &MSComm::OnComm, this, &frmMain::MSComm1_OnComm);
    // The helpers receive this window while it is half built: the port exists, but menus, controls
    // and panels do not, so their constructors must not use those.
    m_reconnect = new Reconnect(*this, this);
    m_search = new PortSearch(this);
    m_fileMenu = new FileMenu(*this, this);

    WindowSetup::nameMenuEntriesAsShown();
    buildMenus();
    buildControls();
    buildStatusBar();

    // 7020 x 4500 twips below the menu bar, which the toolkit adds on top.
    const int menuHeight = menuBar()->sizeHint().height();
    WindowSetup::setFixedSize(this, QSize(twips(7020), twips(4500) + menuHeight));
    // Reads size(), so the window's size has to be settled before this line.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    WindowSetup::keepMarksVisible(this);
    WindowSetup::fitTexts(this); // last: every text is in place
}

// The menus, controls and panels have Qt parents inside the window and are deleted with it, so
// nothing is deleted by hand.
frmMain::~frmMain() = default;

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Adds one entry and stores it in the member passed by reference. An entry without a shortcut
    // argument gets an empty key sequence, which means no shortcut.
    const auto item = [](QMenu *menu, QAction *&action, const char *name, const char *caption,
                         const QKeySequence &shortcut = {}) {
        // tr() gets a variable here, which the translation tools cannot extract; that is why each
        // caption is marked with QT_TR_NOOP at the call.
        action = menu->addAction(tr(caption));
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        // The window's own: a key typed in another window is that window's.
        action->setShortcutContext(Qt::WindowShortcut);
    };

    munfile = bar->addMenu(tr("File(&F)"));
    munfile->setObjectName(QStringLiteral("munfile"));
    item(munfile, mnufnew, "mnufnew", QT_TR_NOOP("New(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    item(munfile, mnufopen, "mnufopen", QT_TR_NOOP("Open(&O)..."),
         QKeySequence(Qt::CTRL | Qt::Key_O));
    item(munfile, mnufsave, "mnufsave", QT_TR_NOOP("Save(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Despite its name this entry is Save as: its handler calls saveFileAs and closes nothing.
    item(munfile, mnuclose, "mnuclose", QT_TR_NOOP("Save as(&A)"),
         QKeySequence(Qt::CTRL | Qt::Key_A));
    line1 = munfile->addSeparator();
    line1->setObjectName(QStringLiteral("line1"));
    item(munfile, mnure, "mnure", QT_TR_NOOP("Search Device(&S&D)"));
    item(munfile, mnufexit, "mnufexit", QT_TR_NOOP("Exit(&E)"), QKeySequence(Qt::CTRL | Qt::Key_E));

    // A plain action on the menu bar, not a menu, so choosing it triggers mnuset_Click directly.
    mnuset = bar->addAction(tr("Setting(&S)"));
    mnuset->setObjectName(QStringLiteral("mnuset"));

    mnutest = bar->addMenu(tr("Test(&Device info)"));
    mnutest->setObjectName(QStringLiteral("mnutest"));
    item(mnutest, mnurs, "mnurs", QT_TR_NOOP("RS232(&R)"));
    item(mnutest, mnukeybo, "mnukeybo", QT_TR_NOOP("Keyboard(&K)"));

    // A menu choice and its shortcut both emit triggered, so each handler serves both. Qt drops
    // the signal's checked argument, which the handlers do not take.
    connect(mnufnew, &QAction::triggered, this, &frmMain::mnufnew_Click);
    connect(mnufopen, &QAction::triggered, this, &frmMain::mnufopen_Click);
    connect(mnufsave, &QAction::triggered, this, &frmMain::mnufsave_Click);
    connect(mnuclose, &QAction::triggered, this, &frmMain::mnuclose_Click);
    connect(mnure, &QAction::triggered, this, &frmMain::mnure_Click);
    connect(mnufexit, &QAction::triggered, this, &frmMain::mnufexit_Click);
    connect(mnuset, &QAction::triggered, this, &frmMain::mnuset_Click);
    connect(mnurs, &QAction::triggered, this, &frmMain::mnurs_Click);
    connect(mnukeybo, &QAction::triggered, this, &frmMain::mnukeybo_Click);
}

void frmMain::buildControls()
{
    auto *surface = new QWidget(this);
    surface->setObjectName(QStringLiteral("surface"));
    surface->setCursor(Qt::ForbiddenCursor); // the no-drop pointer over the window itself
    setCentralWidget(surface);

    Text1 = new QPlainTextEdit(surface);
    setUpTextArea(Text1, "Text1", simSun(14.25));
    Text1->viewport()->setCursor(Qt::SizeAllCursor);
    m_testViews = new TestViews(*this, surface);
    // The controls are connected straight away, so TestViews must have created them by the end of
    // its constructor.
    connect(m_testViews->Text2, &ReceiveTextBox::saveAsRequested, this, &frmMain::Text2_SaveAs);
    // clicked is not emitted when code calls setChecked, so selecting an option from code does not
    // run these handlers.
    connect(m_testViews->Option3, &QRadioButton::clicked, this, &frmMain::Option3_Click);
    connect(m_testViews->Option4, &QRadioButton::clicked, this, &frmMain::Option4_Click);
    connect(m_testViews->Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
}

void frmMain::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(twips(375));
    for (int i = 0; i < 2; ++i) {
        m_panel[i] = new QLabel(StatusBar1);
        m_panel[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        m_panel[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // The 8 pixels taken off each half leave room for the bar's own spacing. If twips(7020)
        // gives 468, each panel is at least 226 wide and the pair takes 452. The equal stretch
        // below shares out the rest.
        m_panel[i]->setMinimumWidth(twips(7020) / 2 - 8);
        StatusBar1->addWidget(m_panel[i], 1);
    }
}

void frmMain::setPanelText(int panel, const QString &text)
{
    // Panels count from 1 while the array counts from 0: panel 2 is m_panel[1]. The check is gone
    // in builds without assertions, so callers must pass 1 or 2.
    Q_ASSERT(panel == 1 || panel == 2);
    m_panel[panel - 1]->setText(text);
}

QString frmMain::panelText(int panel) const
{
    Q_ASSERT(panel == 1 || panel == 2);
    return m_panel[panel - 1]->text();
}

void frmMain::setPanelToolTip(int panel, const QString &text)
{
    Q_ASSERT(panel == 1 || panel == 2);
    m_panel[panel - 1]->setToolTip(text);
}

QWidget *frmMain::widget()
{
    // Gives a holder of the MainWindow interface the window as a QWidget without a cast.
    return this;
}

MSComm &frmMain::port()
{
    return *MSComm1;
}

Reconnect &frmMain::reconnect()
{
    // Still null while the Reconnect constructor itself runs, because the member is assigned only
    // afterwards.
    return *m_reconnect;
}

bool frmMain::linkLost() const
{
    return m_reconnect->linkLost();
}

void frmMain::EndReconnect()
{
    m_reconnect->endWait();
}

namespace {

// The other windows reach the main window through ui/MainWindow.h, not this class.
[[maybe_unused]] const bool mainWindowLoader =
    MainWindow::setLoader({[]() -> MainWindow * { return Forms::find<frmMain>(); },
                           []() -> MainWindow & { return Forms::get<frmMain>(); }});

} // namespace

// The window is shown with its waiting text before the question is asked. The result of the search
// is not used here, unlike in mnure_Click.
void frmMain::Form_Load()
{
    show();
    setPanelText(1, StatusTexts::wait());
    askAndSearch(SearchEntry::StartUp);
}

QString frmMain::holderText() const
{
    // Lines come back separated by "\n" whatever ending they were set with: "a\r\nb" given to
    // setHolderText is read as "a\nb". A caller that needs other line ends has to put them back.
    return Text1->toPlainText();
}

void frmMain::setHolderText(const QString &text)
{
    Text1->setPlainText(text);
}

void frmMain::clearHolder()
{
    Text1->clear();
}

void frmMain::leaveTestViews()
{
    // The interface's name for the handler LeaveTestViews; the two differ only in the case of the
    // first letter.
    LeaveTestViews();
}

void frmMain::setTestMenusEnabled(bool enabled)
{
    mnurs->setEnabled(enabled);
    mnukeybo->setEnabled(enabled);
}

void frmMain::selectFoundBaud(int listPosition)
{
    // Forms::get creates the settings window if there is none yet, so the selection can be made
    // before the user has opened it.
    setListIndex(Forms::get<frmsetting>().Combo1, listPosition);
}

bool frmMain::askAndSearch(SearchEntry entry)
{
    return m_search->askAndSearch(entry);
}

bool frmMain::manualSelectionShown()
{
    return m_search->manualSelectionShown();
}

void frmMain::showSettingsWindow()
{
    Forms::get<frmsetting>().showWindow();
}

void frmMain::showSettings(const SetFile::Decoded &settings)
{
    // The qualifier matters: an unqualified showSettings would call this method again without end.
    frmsetting::showSettings(settings);
}

// File > Search Device: the search is link/PortSearch's.
void frmMain::mnure_Click()
{
    // Turns null if the window is destroyed while askAndSearch runs. The check after that call
    // then returns before any member is touched.
    QPointer<frmMain> self(this);
    EndReconnect(); // the user's search takes the link over
    LeaveTestViews();
    MSComm1->setInputMode(0);
    setPanelText(1, StatusTexts::wait());
    setPanelText(2, QString());
    if (askAndSearch(SearchEntry::Menu) || !self)
        return;
    // Reached only when the search returned false and the window still exists.
    m_testViews->Label1->hide();
    m_testViews->Label2->hide();
    m_testViews->Option3->hide();
    m_testViews->Option4->hide();
}

// Setting: the settings window is config/frmsetting's.
void frmMain::mnuset_Click()
{
    // The test view is left before the settings window opens, so the two are not in use together.
    LeaveTestViews();
    Text1->hide();
    showSettingsWindow();
}

// The File menu: files/FileMenu.h.
void frmMain::mnufnew_Click()
{
    m_fileMenu->newFile();
}

void frmMain::mnufopen_Click()
{
    m_fileMenu->openFile();
}

void frmMain::mnufsave_Click()
{
    m_fileMenu->saveFile();
}

void frmMain::mnuclose_Click()
{
    m_fileMenu->saveFileAs();
}

void frmMain::mnufexit_Click()
{
    m_fileMenu->exitProgram();
}

bool frmMain::Form_Unload()
{
    // Only answers the question; closeEvent turns the answer into accepting or ignoring the close.
    return m_fileMenu->mayClose();
}

// The test views and the receive display: devicetest/TestViews.h.
void frmMain::mnurs_Click()
{
    m_testViews->showRs232();
}

void frmMain::mnukeybo_Click()
{
    m_testViews->showKeyboard();
    Text1->hide();
}

void frmMain::LeaveTestViews()
{
    // Called by Command1, by the search and settings entries and through leaveTestViews. The
    // handlers here do not check whether a view is open, so leave() has to cope with none.
    m_testViews->leave();
}

void frmMain::Command1_Click()
{
    LeaveTestViews();
}

void frmMain::Option3_Click()
{
    m_testViews->showAscii();
}

void frmMain::Option4_Click()
{
    m_testViews->showHex();
}

void frmMain::MSComm1_OnComm()
{
    // Runs for each OnComm signal of the port, whichever view is showing; what to do with the
    // event is decided in TestViews.
    m_testViews->portEvent();
}

void frmMain::Text2_SaveAs()
{
    m_testViews->saveReceived();
}

void frmMain::keyPressEvent(QKeyEvent *event)
{
    // A true result means the key has been used up, so the base class must not handle it a second
    // time.
    if (!WindowSetup::pressFocusedOnEnter(event, this))
        QMainWindow::keyPressEvent(event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open; Qt would otherwise go on to close it.
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}
