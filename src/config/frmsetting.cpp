/*
 * Builds the reader's settings window and keeps its controls in step with the variables of
 * settingsState(), which outlive it. Picks in the lists and changes in the fields run handlers
 * that store codes, lengths and fills there. OK and Write both turn those values and a snapshot of
 * the controls into the command text and hand it to the main window, but only OK records the
 * settings as confirmed. Abort and closing put the confirmed values back before the window goes.
 * Form_Load has to fill the lists before positions in them can be chosen.
 */
#include "config/frmsetting.h"

#include "reader/Protocol.h"
#include "reader/SetFile.h"
#include "reader/SettingsState.h"
#include "ui/DialogRole.h"
#include "ui/FixedSize.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/StyleRoom.h"
#include "ui/TextFit.h"
#include "ui/TwipsFonts.h"
#include "ui/WindowSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The first character that does not fit one byte of ISO 8859-1, or a null QChar.
QChar refusedCharacter(const QString &text)
{
    // Looks at UTF-16 units: "é" (0xE9) passes, "€" (0x20AC) is returned. A NUL character passes
    // as well, so a null result always means that nothing was refused.
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return c;
    return {};
}

} // namespace

// Kept above the main window, modeless: a window of the dialog kind is what X11 window
// managers are told is transient for its parent (WM_TRANSIENT_FOR); a plain window is not.
frmsetting::frmsetting() : QWidget(MainWindow::owner(), Qt::Dialog)
{
    // The constructor only creates, places and connects the controls; the lists stay empty until
    // Form_Load.
    setObjectName(QStringLiteral("frmsetting"));
    WindowSetup::readAsDialog(this);
    setWindowTitle(tr("FILE SETTING"));
    WindowSetup::setFixedBorder(this, Qt::Dialog);
    setFont(simSun(12));
    // Positions below are in the same units as this size and must stay inside it: the fields end
    // at 3360 + 2535 = 5895 of 6030, the buttons at 4680 + 375 = 5055 of 5280.
    WindowSetup::setFixedSize(this, QSize(twips(6030), twips(5280)));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));

    const auto label = [this](QLabel *&target, const char *name, const QString &caption, int left,
                              int top, int width, int height) {
        // target is a reference to the member pointer, so this assignment is what sets Label1 and
        // the others. The window is the parent and deletes the control with itself.
        target = new QLabel(caption, this);
        target->setObjectName(QLatin1String(name));
        placeTwips(target, left, top, width, height);
    };
    const auto list = [this](QComboBox *&target, const char *name, int top) {
        target = new QComboBox(this);
        target->setObjectName(QLatin1String(name));
        target->setEditable(true);
        // Typed text is never added to the list nor completed into an entry: only a pick
        // (mouse, arrow keys) is a Click.
        target->setInsertPolicy(QComboBox::NoInsert);
        target->setDuplicatesEnabled(true);
        target->setCompleter(nullptr);
        target->setMaxVisibleItems(16);
        placeTwips(target, 3360, top, 1815, 336);
        // Typing into the edit part leaves the list without a chosen entry.
        QComboBox *combo = target;
        // textEdited comes from the user's typing only, not from setText or setEditText, so the
        // calls below do not run this again.
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString &text) {
            if (combo->currentIndex() == -1)
                return;
            // Choosing -1 empties the edit part, and setting the text again moves the cursor to
            // the end. Text and cursor are therefore both put back, or typing in the middle of an
            // entry would jump.
            const int cursor = combo->lineEdit()->cursorPosition();
            combo->setCurrentIndex(-1);
            combo->setEditText(text);
            combo->lineEdit()->setCursorPosition(cursor);
        });
    };
    const auto field = [this](QLineEdit *&target, const char *name, int top) {
        target = new QLineEdit(this);
        target->setObjectName(QLatin1String(name));
        placeTwips(target, 3360, top, 2535, 372);
    };

    label(Label2, "Label2", tr("QK-4710 related setting: "), 120, 120, 6015, 495);
    label(Label1, "Label1", tr("Baud Value"), 240, 600, 1932, 372);
    list(Combo1, "Combo1", 600);
    label(Label3, "Label3", tr("Delimiter"), 240, 1080, 2052, 492);
    list(Combo3, "Combo3", 1080);
    label(Label4, "Label4", tr("Form Character"), 240, 1560, 2172, 492);
    list(Combo4, "Combo4", 1560);
    label(Label5, "Label5", tr("Number Of Charater"), 240, 2040, 2892, 492);
    list(Combo5, "Combo5", 2040);
    label(Label6, "Label6", tr("Prefix Character:"), 240, 2520, 2772, 492);
    field(Text1, "Text1", 2520);
    label(Label7, "Label7", tr("Postfix Character:"), 240, 3000, 2772, 372);
    field(Text2, "Text2", 3000);
    label(Label8, "Label8", tr("Onremove Character:"), 240, 3480, 3012, 372);
    field(Text3, "Text3", 3480);

    // A screen reader names each list and field by its label, not by its value.
    for (auto [label, control] : {std::pair<QLabel *, QWidget *>{Label1, Combo1},
                                  {Label3, Combo3},
                                  {Label4, Combo4},
                                  {Label5, Combo5},
                                  {Label6, Text1},
                                  {Label7, Text2},
                                  {Label8, Text3}}) {
        label->setBuddy(control);
        control->setAccessibleName(label->text());
        // An editable list's field, where the user types, is read by the list's label too.
        if (auto *list = qobject_cast<QComboBox *>(control))
            list->lineEdit()->setAccessibleName(label->text());
    }

    // The box has no handler of its own: controls() reads its state when the command text is
    // built.
    Check1 = new QCheckBox(tr("Enable Keyboard Lock"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    placeTwips(Check1, 240, 3840, 5775, 372);

    label(Label9, "Label9", tr("( When ibutton disconnected )"), 360, 4200, 3972, 252);

    const auto button = [this](QPushButton *&target, const char *name, const QString &caption,
                               int left) {
        target = new QPushButton(caption, this);
        target->setObjectName(QLatin1String(name));
        placeTwips(target, left, 4680, 975, 375);
    };
    button(Command1, "Command1", tr("OK"), 720);
    button(Command2, "Command2", tr("Abort"), 2520);
    button(Command3, "Command3", tr(" Write "), 4320);

    // activated is sent for a user's pick, also of the entry already chosen, but not for
    // setCurrentIndex. Code that selects an entry goes through setListIndex so that the stored
    // code follows.
    connect(Combo1, &QComboBox::activated, this, &frmsetting::Combo1_Click);
    connect(Combo3, &QComboBox::activated, this, &frmsetting::Combo3_Click);
    connect(Combo4, &QComboBox::activated, this, &frmsetting::Combo4_Click);
    connect(Combo5, &QComboBox::activated, this, &frmsetting::Combo5_Click);
    // Unlike activated, textChanged also follows setText, so texts set by the program pass the
    // same checks as typed ones. Setting the text a field already has sends nothing.
    connect(Text1, &QLineEdit::textChanged, this, &frmsetting::Text1_Change);
    connect(Text2, &QLineEdit::textChanged, this, &frmsetting::Text2_Change);
    connect(Text3, &QLineEdit::textChanged, this, &frmsetting::Text3_Change);
    connect(Command1, &QPushButton::clicked, this, &frmsetting::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmsetting::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmsetting::Command3_Click);
    WindowSetup::keepMarksVisible(this);
    WindowSetup::fitTexts(this); // last: every text is in place
}

void frmsetting::Form_Load()
{
    // The saved... values read here are the confirmed settings, not the working codes, which the
    // selections below set anew.
    SettingsState &state = settingsState();

    Combo1->clear();
    for (const char *rate : Protocol::Rates)
        Combo1->addItem(QString::fromLatin1(rate));
    Combo3->clear();
    for (const char *delimiter : Protocol::Delimiters)
        Combo3->addItem(QString::fromLatin1(delimiter));
    Combo4->clear();
    Combo5->clear();
    // Position and value agree in Combo4 but differ by one in Combo5: position 0 is "0" in the
    // first and "1" in the second, so "16" is at position 15.
    for (int i = 0; i < Protocol::FormCharacterCount; ++i) {
        Combo4->addItem(QString::number(i));
        Combo5->addItem(QString::number(i + 1));
    }

    // These run the Change handlers, which work out the length and fill of each field again from
    // its text.
    Text1->setText(state.savedPrefix);
    Text2->setText(state.savedPostfix);
    Text3->setText(state.savedOnRemove);

    if (state.savedCharCountIndex) {
        setListIndex(Combo5, *state.savedCharCountIndex);
    } else {
        // Nothing confirmed yet: the box shows "16" and that entry is the chosen one, so the
        // code is "10" like the default of the command text.
        setListIndex(Combo5, 0);
        setListIndex(Combo5, Combo5->findText(QStringLiteral("16")));
    }

    setListIndex(Combo1, state.savedBaudIndex.value_or(0));
    setListIndex(Combo3, state.savedDelimiterIndex.value_or(0));
    setListIndex(Combo4, state.savedFormCharIndex.value_or(0));
}

void frmsetting::showWindow()
{
    // Does not reload anything: a window hidden by OK comes back with the contents it had.
    show();
    raise();
    activateWindow();
}

void frmsetting::showSettings(const SetFile::Decoded &settings)
{
    Forms::get<frmsetting>().showWindow();
    // A Change handler can show a message, and the window may be closed meanwhile. The guarded
    // pointer then turns null and the remaining steps do nothing.
    QPointer<frmsetting> window = &Forms::get<frmsetting>();
    // The control is passed as a pointer to member, so it is looked up only after the check. An
    // argument such as window->Combo1 would be read before it.
    const auto select = [&window](QComboBox *frmsetting::*list, int index) {
        if (window)
            setListIndex((*window).*list, index);
    };
    const auto setField = [&window](QLineEdit *frmsetting::*field, const QString &text) {
        if (window)
            ((*window).*field)->setText(text);
    };
    select(&frmsetting::Combo1, settings.baudIndex);
    select(&frmsetting::Combo3, settings.delimiterIndex);
    if (window)
        window->Check1->setChecked(settings.lockTicked);
    select(&frmsetting::Combo4, settings.formCharIndex);
    select(&frmsetting::Combo5, settings.charCountIndex);
    setField(&frmsetting::Text1, settings.prefix);
    setField(&frmsetting::Text2, settings.postfix);
    setField(&frmsetting::Text3, settings.onRemove);
}

namespace {

// A list's Click: the code of the chosen position; no chosen entry leaves the code as it was.
void takeCode(QString &code, const QString &chosen)
{
    // An empty code stands for no choice here, so the last valid code survives in the state.
    if (!chosen.isEmpty())
        code = chosen;
}

} // namespace

void frmsetting::Combo1_Click()
{
    takeCode(settingsState().baudCode, BaudCode(Combo1->currentIndex()));
}

void frmsetting::Combo3_Click()
{
    takeCode(settingsState().delimiterCode, DelimiterCode(Combo3->currentIndex()));
}

void frmsetting::Combo4_Click()
{
    takeCode(settingsState().formCharCode, FormCharCode(Combo4->currentIndex()));
}

void frmsetting::Combo5_Click()
{
    takeCode(settingsState().charCountCode, CharCountCode(Combo5->currentIndex()));
}

void frmsetting::fieldChange(QLineEdit *field, std::optional<int> &length, QString &fill,
                             QString &accepted)
{
    // Runs nested whenever it corrects the field. length and fill belong to the lasting state,
    // accepted to this window. The character check comes first, so a text that is both too long
    // and not sendable gets only that message.
    const QString text = field->text();
    const QChar refused = refusedCharacter(text);
    if (!refused.isNull()) {
        // The reader takes one byte per character: give the field back its last text.
        ask(tr("Sorry, the character \"%1\" can not be sent to QK-4710. "
               "Use single-byte characters (codes 0 to 255).")
                .arg(refused),
            tr("Prompt"), Prompts::Buttons::Ok, Prompts::Icon::None);
        // The accepted text has passed both checks before, or is the initial empty one, so the
        // nested run ends without another message and stores the matching length and fill.
        field->setText(accepted); // runs this Change again
        return;
    }

    // Cleared before the length is tested, so no fill from a shorter text remains while the
    // message below is open.
    fill.clear();
    length = int(text.size());
    if (*length <= Protocol::FieldLimit) {
        fill = FieldFill(*length);
        accepted = text;
        return;
    }
    ask(tr("Sorry, then number is out of range,it should be under 7."), tr("Prompt"),
        Prompts::Buttons::Ok, Prompts::Icon::None);
    // With a limit of 7, pasting 9 characters first stores length 9 and shows the message; the
    // nested run then sees 7 characters and accepts them.
    field->setText(text.left(Protocol::FieldLimit)); // runs this Change again: length 7, no fill
}

void frmsetting::Text1_Change()
{
    SettingsState &state = settingsState();
    fieldChange(Text1, state.prefixLength, state.prefixFill, m_accepted1);
}

void frmsetting::Text2_Change()
{
    SettingsState &state = settingsState();
    fieldChange(Text2, state.postfixLength, state.postfixFill, m_accepted2);
}

void frmsetting::Text3_Change()
{
    SettingsState &state = settingsState();
    fieldChange(Text3, state.onRemoveLength, state.onRemoveFill, m_accepted3);
}

SettingsControls frmsetting::controls() const
{
    // A list with typed text gives position -1: the text itself is not passed on.
    SettingsControls c;
    c.baudIndex = Combo1->currentIndex();
    c.delimiterIndex = Combo3->currentIndex();
    c.formCharIndex = Combo4->currentIndex();
    c.charCountIndex = Combo5->currentIndex();
    c.prefixText = Text1->text();
    c.postfixText = Text2->text();
    c.onRemoveText = Text3->text();
    c.lockTicked = Check1->isChecked();
    return c;
}

QString frmsetting::BuildCommandText()
{
    MainWindow &main = MainWindow::get();
    main.clearHolder();
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments. Write reads the result back from the main window's holder.
    const QString text = ::BuildCommandText(settingsState(), controls());
    main.setHolderText(text);
    return text;
}

void frmsetting::Command1_Click()
{
    SettingsState &state = settingsState();
    // One snapshot serves both the command text and the confirmed settings, so the two cannot
    // differ.
    const SettingsControls c = controls();
    MainWindow &main = MainWindow::get();
    main.clearHolder();
    const QString text = ::BuildCommandText(state, c);
    RecordConfirmedSettings(state, c);
    main.setHolderText(text);
    // Hiding sends no close event, so Form_Unload does not run and the values just confirmed stay
    // in effect.
    hide(); // hidden, not unloaded: the controls keep their contents
}

void frmsetting::restoreConfirmed()
{
    // Setting the controls is what restores the state: texts run their Change and positions their
    // Click, which rewrite the working lengths, fills and codes. A list with no confirmed position
    // goes to its first entry.
    SettingsState &state = settingsState();
    Text1->setText(state.savedPrefix);
    Text2->setText(state.savedPostfix);
    Text3->setText(state.savedOnRemove);
    setListIndex(Combo1, state.savedBaudIndex.value_or(0));
    setListIndex(Combo3, state.savedDelimiterIndex.value_or(0));
    setListIndex(Combo4, state.savedFormCharIndex.value_or(0));
    setListIndex(Combo5, state.savedCharCountIndex.value_or(0));
    state.commandText.clear();
}

void frmsetting::Command2_Click()
{
    // Closing restores once more through Form_Unload. By then the fields hold the confirmed texts,
    // so that second pass runs no Change for them.
    restoreConfirmed();
    close(); // runs Form_Unload
}

void frmsetting::Form_Unload()
{
    // Has to come first, while the controls still exist, because it works through them.
    restoreConfirmed();
    if (Forms::slot<frmsetting>() == this) {
        Forms::unload<frmsetting>();
    } else {
        hide();
        // This runs inside the window's own close event, so deletion waits for the event loop
        // instead of destroying the object under its caller.
        deleteLater();
    }
}

void frmsetting::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget lacks the Enter and Escape handling of QDialog. Enter is tried first, then
    // Escape as a press of Abort; only a key that neither takes goes to the base class.
    if (!WindowSetup::pressFocusedOnEnter(event, this) &&
        !WindowSetup::pressOnEscape(event, Command2))
        QWidget::keyPressEvent(event);
}

void frmsetting::closeEvent(QCloseEvent *event)
{
    // The window may be on its way out after this call, so only the event is used from here on, no
    // member.
    Form_Unload();
    event->accept();
}
