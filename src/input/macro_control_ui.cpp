/*
 * Runs a macro page on top of two objects: store_, which keeps the macro files, and actions_,
 * which holds the open macro's actions in memory. The widgets are only a view: an edit changes
 * actions_, ShowRows rebuilds the list from it and SaveMacro writes it through store_. SetFolder
 * has to come first, since the library operations return early without a store. While recording,
 * KeyEvent and MouseEvent feed actions_, and StopRecording leaves the result unsaved. The list's
 * selection flows back through SelectionChanged, and requests for a menu or an editor go to the
 * enclosing window as notifications.
 */
#include "input/macro_control_ui.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <chrono>

#include "platform/debug_sink.h"
#include "store/json_access.h"
#include "store/json_file.h"
#include "store/profile_data.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/notify.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace zova::input {
namespace {

constexpr int kRowHeight = 30;
constexpr int kDelayEditHeight = 25;
constexpr int kDelayEditMaxLength = 6;
constexpr int kScrollDelayMs = 50;

// Menu items that insert mouse button actions: message(s) and variant.
struct MenuAction {
  const char* item;
  std::uint32_t down;  // 0: none
  std::uint32_t up;    // 0: none
  int variant;
};
// A click entry fills both messages, so one menu item yields two actions; the forward and back
// buttons share the X button messages and differ only in the variant.
constexpr MenuAction kMenuActions[] = {
    {"left_down", kMsgLButtonDown, 0, 0},
    {"left_up", 0, kMsgLButtonUp, 0},
    {"left_click", kMsgLButtonDown, kMsgLButtonUp, 0},
    {"right_down", kMsgRButtonDown, 0, 0},
    {"right_up", 0, kMsgRButtonUp, 0},
    {"right_click", kMsgRButtonDown, kMsgRButtonUp, 0},
    {"middle_down", kMsgMButtonDown, 0, 0},
    {"middle_up", 0, kMsgMButtonUp, 0},
    {"middle_click", kMsgMButtonDown, kMsgMButtonUp, 0},
    {"forward_down", kMsgXButtonDown, 0, kVariantForward},
    {"forward_up", 0, kMsgXButtonUp, kVariantForward},
    {"forward_click", kMsgXButtonDown, kMsgXButtonUp, kVariantForward},
    {"back_down", kMsgXButtonDown, 0, kVariantBack},
    {"back_up", 0, kMsgXButtonUp, kVariantBack},
    {"back_click", kMsgXButtonDown, kMsgXButtonUp, kVariantBack},
};

// The distance edits of the four moves.
constexpr const char* kMoveEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                                      "mouse_y_down_edit"};

// Monotonic, so a change of the wall clock during a recording does not distort delays. The cast
// keeps the low 32 bits, which wrap after about 49.7 days; elapsed time has to be taken by
// unsigned subtraction.
std::uint32_t steady_tick() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool is_keyboard_event(const MacroEvent& e) {
  return e.type == kEventKey || e.type == kEventModifier;
}

// Moves and types 2 and 3 have no down or up state, so they get the neutral style; MakeRow makes
// the same distinction when it fills the label.
QString action_style(const MacroEvent& e) {
  if (e.type == kEventMoveX || e.type == kEventMoveY || e.type == 2 || e.type == 3)
    return QStringLiteral("macro_label_text_style");
  return e.down ? QStringLiteral("macro_label_down_style") : QStringLiteral("macro_label_up_style");
}

// The file dialogs' filter: "Macro Files(*.mac)" with the pattern "*.mac;".
QString macro_file_filter() {
  QString pattern = QString::fromLatin1(kMacroFilterPattern);
  pattern.remove(QLatin1Char(';'));
  QString name = QString::fromLatin1(kMacroFilterName);
  // Rebuilds the name around the cleaned pattern: "Macro Files(*.mac)" is cut to "Macro Files",
  // then "(", "*.mac" and ")" are added.
  return name.left(name.indexOf(QLatin1Char('('))) + QLatin1Char('(') + pattern + QLatin1Char(')');
}

std::filesystem::path dialog_file(QWidget* parent, bool save) {
  const QString filter = macro_file_filter();
  if (!save) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter).toStdString();
  }
  QString chosen = QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
  // An empty name means the dialog was cancelled and must stay empty, because callers test for
  // that. Otherwise "combo" becomes "combo.mac", while "combo.MAC" is kept.
  if (!chosen.isEmpty() && !chosen.endsWith(QLatin1String(".mac"), Qt::CaseInsensitive))
    chosen += QLatin1String(".mac");
  return chosen.toStdString();
}

}  // namespace

// Checks the structure only: an empty "Events" array passes, and the fields inside the events are
// not looked at. An unreadable file counts as not a macro.
bool is_macro_file(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = store::read_file_bytes(path);
  if (!bytes) return false;
  const Json::Value document = store::parse_json(*bytes);
  const Json::Value* events = store::array_member(document, "Events");
  if (!events) return false;
  for (const Json::Value& event : *events) {
    if (!event.isObject()) return false;
  }
  return true;
}

// The real clock is the default, so recording needs no SetTickSource call. The other callbacks
// start empty and are tested before use, and store_ stays null until SetFolder.
CMacroControlUI::CMacroControlUI(QWidget* parent) : QWidget(parent), tick_(steady_tick) {}

CMacroControlUI::~CMacroControlUI() = default;

QWidget* CMacroControlUI::Find(const char* name) const {
  return ui::WindowImplBase::FindSubControlByName(this, QString::fromLatin1(name));
}

// Null when the control is absent or is not a QListWidget, so callers test the result.
QListWidget* CMacroControlUI::ActionList() const {
  return qobject_cast<QListWidget*>(Find("macro_action_list"));
}

// An empty key means there is nothing to say, which lets callers pass on a result's message_key
// without testing it. With no message box set, the key goes to the debug output.
void CMacroControlUI::Tell(const std::string& key) {
  if (key.empty()) return;
  if (message_box_) {
    message_box_(QString::fromStdString(key));
  } else {
    debug_line(key);
  }
}

// Without a question box the answer is no, so DeleteMacro deletes nothing until SetQuestionBox has
// been called.
bool CMacroControlUI::Ask(const char* key) {
  return ask_ && ask_(QString::fromLatin1(key));
}

std::filesystem::path CMacroControlUI::ChooseFile(bool save) {
  return choose_file_ ? choose_file_(save) : dialog_file(window(), save);
}

// ---------------------------------------------------------------- library

void CMacroControlUI::SetFolder(const std::filesystem::path& folder) {
  store_ = std::make_unique<CMacroStore>(folder);
  store_->Load();
  FillNames();
  // Comes after FillNames because OpenMacro selects a row in the name list, which has to be filled
  // by then.
  OpenMacro(store_->Count() > 0 ? 0 : -1);
  SetRecordingLook(!recording_);
}

// Adds the names in store order, so a row of the list is also the index the store expects. The old
// items are removed first, so callers follow up with OpenMacro to set the selection again.
void CMacroControlUI::FillNames() {
  QWidget* names = Find("macro_name_list");
  ui::RemoveAllItems(names);
  for (int i = 0; i < store_->Count(); ++i) {
    ui::AddItem(names, QString::fromStdString(store_->NameAt(i)),
                QString::fromStdString(store_->GuidAt(i)));
  }
}

void CMacroControlUI::OpenMacro(int row) {
  if (!store_) return;
  // The store decides whether the row is valid. On refusal the list selection, the actions and the
  // name are all cleared, so nothing of the macro opened before stays on the page.
  const bool selected = store_->Select(row);
  ui::SelectItem(Find("macro_name_list"), selected ? row : -1, false);
  auto* name_edit = qobject_cast<QLineEdit*>(Find("macro_edit_macroname"));
  if (!selected) {
    actions_.Load({});
    if (name_edit) name_edit->setText(QStringLiteral(" "));
  } else {
    actions_.Load(store_->ReadEvents(row));
    if (name_edit) name_edit->setText(QString::fromStdString(store_->NameAt(row)));
  }
  // With no macro selected there is nothing to edit, rename or export, so those controls are
  // disabled.
  EnableMacroControls(selected);
  ShowRows();
}

void CMacroControlUI::EnableMacroControls(bool enabled) {
  for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export",
                           "macro_btn_name_sub", "macro_btn_name_edit"}) {
    if (QWidget* w = Find(name)) w->setEnabled(enabled);
  }
}

bool CMacroControlUI::AddMacro() {
  if (!store_) return false;
  const MacroOpResult added = store_->Add();
  // Told before the result is tested, so a message that comes with a success is shown too.
  Tell(added.message_key);
  if (!added.ok()) return false;
  ui::AddItem(Find("macro_name_list"), QString::fromStdString(added.name),
              QString::fromStdString(store_->GuidAt(added.index)));
  OpenMacro(added.index);
  return true;
}

bool CMacroControlUI::RenameMacro() {
  if (!store_) return false;
  auto* name_edit = qobject_cast<QLineEdit*>(Find("macro_edit_macroname"));
  // A missing name edit is passed on as an empty name, and the store's verdict on it is handled
  // like any other.
  const MacroOpResult renamed =
      store_->Rename(name_edit ? name_edit->text().toStdString() : std::string());
  Tell(renamed.message_key);
  if (!renamed.ok()) return false;
  QWidget* names = Find("macro_name_list");
  // Only the text of the one item changes; the order and the selection stay as they are, so
  // neither FillNames nor OpenMacro is needed.
  if (auto* list = qobject_cast<QListWidget*>(names)) {
    if (QListWidgetItem* item = list->item(renamed.index))
      item->setText(QString::fromStdString(renamed.name));
  }
  return true;
}

std::optional<MacroDeleteOutcome> CMacroControlUI::DeleteMacro(
    const std::filesystem::path& current_profile,
    const std::vector<std::filesystem::path>& other_profiles) {
  // Works in a fixed order: ask, read the current profile's keys, ask again if one of them runs
  // the macro, delete and renumber, then write the current profile. Nothing is changed before both
  // questions are settled.
  if (!store_ || store_->Selected() < 0) return std::nullopt;
  if (!Ask(kAskDeleteMacro)) return std::nullopt;
  // The current profile's keys, read without switching the device's profile.
  CBasicProfiledata scratch;
  std::vector<KeySlot> current_slots;
  // Only an existing document is read: loading a missing one would write a replacement.
  const bool have_current = !current_profile.empty() && std::filesystem::exists(current_profile);
  if (have_current) {
    scratch.LoadSecondary(current_profile);
    current_slots = scratch.GetSecondaryKeyList();
  }
  // Looks at the current profile only; use in the other profiles raises no second question.
  // Without a current document the slot list is empty.
  if (macro_referenced(current_slots, store_->Selected()) && !Ask(kAskDeleteUsedMacro))
    return std::nullopt;
  MacroDeleteOutcome outcome =
      delete_macro_with_renumbering(*store_, other_profiles, scratch, current_slots);
  // Here the macro was not deleted, so the current profile must not be rewritten with changed
  // slots.
  if (outcome.status != MacroOpStatus::kDone) {
    Tell(kMsgMacroWriteFailed);
    return std::nullopt;
  }
  if (have_current && outcome.current_changed) {
    // The deletion was handed scratch as a working object and may have left another profile in it.
    // Loading the current document again makes sure that only its key list is replaced when it is
    // saved.
    scratch.LoadSecondary(current_profile);
    scratch.SetSecondaryKeyList(current_slots);
    // The macro is already gone at this point, so a failed write is counted in the outcome instead
    // of turning the result into "nothing deleted".
    if (!scratch.SaveSecondaryTo(current_profile)) ++outcome.profiles_failed;
  }
  if (outcome.profiles_failed > 0) Tell(kMsgMacroWriteFailed);
  // Places after the deleted macro have shifted, so the names are rebuilt before the store's new
  // selection is opened.
  FillNames();
  OpenMacro(store_->Selected());
  return outcome;
}

bool CMacroControlUI::ImportMacro() {
  if (!store_) return false;
  const std::filesystem::path path = ChooseFile(false);
  if (path.empty()) return false;
  // Checked before the store is involved, so a wrong file leaves the library as it was.
  if (!is_macro_file(path)) {
    Tell(kMsgMacroNotMacro);
    return false;
  }
  const MacroOpResult imported = store_->Import(path);
  if (!imported.ok()) {
    // The store may fail without a key of its own; the general write message stands in so that the
    // user still hears about the failure.
    Tell(imported.message_key.empty() ? kMsgMacroWriteFailed : imported.message_key);
    return false;
  }
  ui::AddItem(Find("macro_name_list"), QString::fromStdString(imported.name),
              QString::fromStdString(store_->GuidAt(imported.index)));
  OpenMacro(imported.index);
  return true;
}

bool CMacroControlUI::ExportMacro() {
  if (!store_ || store_->Count() == 0 || store_->Selected() < 0) return false;
  const std::filesystem::path path = ChooseFile(true);
  if (path.empty()) return false;
  const MacroOpResult exported = store_->Export(path);
  // Told apart from a write failure because the source is at fault here: the selected macro has no
  // saved file to copy.
  if (exported.status == MacroOpStatus::kUnreadable) {
    Tell(kMsgMacroNothingToExport);
  } else if (!exported.ok()) {
    Tell(kMsgMacroWriteFailed);
  }
  return exported.ok();
}

bool CMacroControlUI::SaveMacro() {
  if (!store_ || store_->Selected() < 0) return false;
  // EventsToSave is more than a getter: when there are too many events it returns nothing and has
  // already cut the list, so the rows must be rebuilt.
  const std::optional<std::vector<MacroEvent>> events = actions_.EventsToSave();
  if (!events) {
    ShowRows();  // the rows past the limit are gone
    Tell(kMsgMacroTooManyEvents);
    return false;
  }
  const MacroOpResult saved = store_->SaveEvents(store_->Selected(), *events);
  // Before the result is tested, so the page matches actions_ whether or not the write succeeded.
  ShowRows();
  if (!saved.ok()) {
    Tell(saved.message_key);
    return false;
  }
  // Reached only after a successful write, so a listener that reads the macro files finds the new
  // events.
  if (saved_) saved_();
  return true;
}

// ---------------------------------------------------------------- recording

bool CMacroControlUI::FixedDelayOption() const {
  return ui::IsSelected(Find("macro_check_time"));
}

// The fixed delay is read before the recording starts, so it is in place for the first event. If
// the text had to be corrected, the edit shows the corrected value with the cursor at its end.
void CMacroControlUI::StartRecording(TimeMode mode) {
  if (mode == TimeMode::kFixedDelay) {
    if (auto* edit = qobject_cast<QLineEdit*>(Find("macro_fixed_time_edit"))) {
      const FixedDelayRead read = actions_.ReadFixedDelay(edit->text().toStdString());
      if (read.changed) {
        edit->setText(QString::fromStdString(read.text));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
      }
      Tell(read.message_key);
    }
  }
  // The current tick goes in as the starting time, taken from the same source that KeyEvent and
  // MouseEvent use later.
  actions_.StartRecording(mode, tick_());
  recording_ = true;
  SetRecordingLook(false);
}

// Only ends the recording state. The recorded actions stay in actions_ and reach the file when
// SaveMacro is called.
void CMacroControlUI::StopRecording() {
  recording_ = false;
  SetRecordingLook(true);
}

// The name tab and the action list let mouse events pass through instead of being disabled, so
// they keep their normal look. This does not stop the keyboard, which is why ActivateRow tests
// recording_ itself.
void CMacroControlUI::SetRecordingLook(bool idle) {
  for (const char* name : {"macro_name_tab", "macro_action_list"}) {
    if (QWidget* w = Find(name)) w->setAttribute(Qt::WA_TransparentForMouseEvents, !idle);
  }
  for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"}) {
    if (QWidget* w = Find(name)) w->setEnabled(idle);
  }
  if (QWidget* start = Find("macro_btn_starredio")) start->setVisible(idle);
  if (QWidget* stop = Find("macro_btn_stopredio")) stop->setVisible(!idle);
}

// In global coordinates, with right and bottom one past the last pixel: a button of 80 by 24 at
// (100, 200) gives 100, 200, 180, 224. A missing or hidden button gives a default rectangle.
ScreenRect CMacroControlUI::StopButtonRect() const {
  QWidget* stop = Find("macro_btn_stopredio");
  if (!stop || !stop->isVisible()) return {};
  const QPoint origin = stop->mapToGlobal(QPoint(0, 0));
  return {origin.x(), origin.y(), origin.x() + stop->width(), origin.y() + stop->height()};
}

// actions_ decides whether the event counts and returns true when the rows need rebuilding; other
// events cost no redraw.
void CMacroControlUI::KeyEvent(Placement placement, std::uint32_t message,
                               const KeyboardRecord& record) {
  if (actions_.KeyEvent(placement, message, record, tick_())) ShowRows();
}

void CMacroControlUI::MouseEvent(Placement placement, std::uint32_t message,
                                 const MouseRecord& record) {
  // The stop button's place is looked up for every event, so it stays right if the window moves
  // during the recording.
  if (actions_.MouseEvent(placement, message, record, tick_(), StopButtonRect())) ShowRows();
}

// ---------------------------------------------------------------- editing

bool CMacroControlUI::InsertMenuAction(const std::string& item) {
  // "forward_click" inserts kMsgXButtonDown and then kMsgXButtonUp, both with kVariantForward;
  // "left_up" has down 0 and inserts one action. The result says that the name was known, not that
  // the save succeeded.
  for (const MenuAction& a : kMenuActions) {
    if (item != a.item) continue;
    if (a.down) actions_.InsertMouseAction(a.down, a.variant);
    if (a.up) actions_.InsertMouseAction(a.up, a.variant);
    ShowRows();
    SaveMacro();
    return true;
  }
  return false;
}

void CMacroControlUI::InsertMove(int direction) {
  // Keeps direction a valid index into kMoveEdits, whose order must match the constants from
  // kMoveLeft to kMoveDown.
  if (direction < kMoveLeft || direction > kMoveDown) return;
  int distance = 0;
  if (auto* edit = qobject_cast<QLineEdit*>(Find(kMoveEdits[direction]))) {
    // " 15 " gives 15; empty or non-numeric text gives 0, and the move is still passed on with
    // that distance.
    distance = edit->text().trimmed().toInt();
  }
  actions_.InsertMouseAction(kMsgMouseMove, direction, distance);
  ShowRows();
  SaveMacro();
}

bool CMacroControlUI::ListOperation(const std::string& button) {
  if (button == "macro_btn_up") {
    actions_.MoveUp();
  } else if (button == "macro_btn_down") {
    actions_.MoveDown();
  } else if (button == "macro_btn_uptop") {
    actions_.MoveToTop();
  } else if (button == "macro_btn_downbottom") {
    actions_.MoveToBottom();
  } else if (button == "macro_btn_delete") {
    actions_.DeleteSelected();
  } else if (button == "macro_btn_deleteall") {
    actions_.DeleteAll();
  } else {
    // An unknown name leaves before the rebuild and the save, so the caller can offer it to
    // another handler.
    return false;
  }
  ShowRows();
  SaveMacro();
  return true;
}

// ---------------------------------------------------------------- rows

QWidget* CMacroControlUI::MakeRow(const MacroActionList::Row& row, int index) {
  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("macro_action"));
  widget->setFixedHeight(kRowHeight);
  // eventFilter and ActivateRow read this to get from a widget back to its action. It is fixed at
  // creation, so a change in the order of actions needs ShowRows.
  widget->setProperty("row", index);
  // Installed before the overflow return, so the marker row can also be selected and can open the
  // menu, although it has no "event" property.
  widget->installEventFilter(this);
  if (row.overflow) return widget;  // the marker past the limit: no children
  widget->setProperty("event", QString::fromStdString(
                                   Json::FastWriter().write(macro_event_to_json(row.event, true))));
  auto* box = new QHBoxLayout(widget);
  box->setContentsMargins(3, 0, 3, 0);
  box->setAlignment(Qt::AlignVCenter);
  auto* name = new QLabel(widget);
  name->setProperty("class", is_keyboard_event(row.event)
                                 ? QStringLiteral("macro_label_keyboard_style")
                                 : QStringLiteral("macro_label_mouse_style"));
  ui::SetText(name, QString::fromStdString(row.name_key));
  auto* action = new QLabel(widget);
  action->setProperty("class", action_style(row.event));
  // For a move the button field carries the distance, which is shown in place of a down or up
  // text.
  if (row.event.type == kEventMoveX || row.event.type == kEventMoveY) {
    action->setText(QString::number(row.event.button));
  } else if (row.event.type != 2 && row.event.type != 3) {
    ui::SetText(action, row.event.down ? QStringLiteral("macro_action_down")
                                       : QStringLiteral("macro_action_up"));
  }
  auto* delay = new QLineEdit(widget);
  delay->setObjectName(QStringLiteral("macro_delay"));
  delay->setProperty("class", QStringLiteral("macro_label_text_style"));
  delay->setFixedHeight(kDelayEditHeight);
  delay->setMaxLength(kDelayEditMaxLength);
  // Together with the length limit this allows typed values from 0 to 999999, and also an empty
  // edit.
  delay->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), delay));
  delay->setText(QString::fromStdString(row.delay_text));
  delay->installEventFilter(this);
  // textEdited fires for typing but not for setText, so filling the edit above does not write
  // back. Each keystroke reaches actions_ only; nothing is saved here.
  connect(delay, &QLineEdit::textEdited, this,
          [this, index](const QString& text) { actions_.SetDelayText(index, text.toStdString()); });
  box->addWidget(name, 1);
  box->addWidget(action, 1);
  box->addWidget(delay, 1);
  return widget;
}

void CMacroControlUI::ShowRows() {
  QListWidget* list = ActionList();
  if (!list) return;
  // Connected on the first call that finds the list, because the page has no children yet in its
  // constructor. The flag prevents a second connection, which would run the handlers twice.
  if (!list_connected_) {
    list_connected_ = true;
    connect(list, &QListWidget::currentRowChanged, this, &CMacroControlUI::SelectionChanged);
    connect(list, &QListWidget::itemActivated, this,
            [this, list](QListWidgetItem* item) { ActivateRow(list->itemWidget(item)); });
  }
  // clear() and setCurrentRow() would otherwise emit currentRowChanged, and SelectionChanged would
  // overwrite the selection in actions_ that is about to be restored.
  const QSignalBlocker block(list);
  list->clear();
  const auto& rows = actions_.rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = new QListWidgetItem(list);
    item->setSizeHint(QSize(0, kRowHeight));
    // The list takes ownership of the row widget, so the next clear() disposes of it.
    list->setItemWidget(item, MakeRow(rows[i], static_cast<int>(i)));
  }
  list->setCurrentRow(actions_.selected());
  // Scrolled once the list has laid the rows out.
  QTimer::singleShot(kScrollDelayMs, this, &CMacroControlUI::ScrollToSelection);
}

void CMacroControlUI::SelectionChanged(int row) {
  actions_.Select(row);
}

void CMacroControlUI::ScrollToSelection() {
  // Reads the selection when the timer fires, so if several rebuilds come close together, the
  // scroll goes to the latest one.
  if (actions_.selected() >= 0) ui::EnsureVisible(ActionList(), actions_.selected());
}

bool CMacroControlUI::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  auto* window = qobject_cast<ui::WindowImplBase*>(this->window());
  if (!w) return false;
  // Selecting the row first makes SelectionChanged update actions_, so a command chosen from the
  // menu applies to the action that was clicked.
  if (event->type() == QEvent::ContextMenu && w->objectName() == QLatin1String("macro_action")) {
    // A right click on an action: the row is selected and the window opens the action menu.
    if (QListWidget* list = ActionList()) list->setCurrentRow(w->property("row").toInt());
    if (window) window->SendNotify(w, QStringLiteral("menu"));
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick &&
      w->objectName() == QLatin1String("macro_action")) {
    ActivateRow(w);
    return true;
  }
  // Only reported to the window; the event goes on to the edit, which needs it to finish its own
  // loss of focus.
  if (event->type() == QEvent::FocusOut && w->objectName() == QLatin1String("macro_delay")) {
    if (window) window->SendNotify(w, QString::fromLatin1(ui::kNotifyKillFocus));
  }
  return false;
}

// A double click on an action (or Enter on it): the row is selected and the window opens the
// action's editor.
void CMacroControlUI::ActivateRow(QWidget* row) {
  // Enter can still activate a row during a recording, and opening the editor then would interfere
  // with it.
  if (!row || recording_) return;
  if (QListWidget* list = ActionList()) list->setCurrentRow(row->property("row").toInt());
  if (auto* window = qobject_cast<ui::WindowImplBase*>(this->window()))
    window->SendNotify(row, QString::fromLatin1(ui::kNotifyItemActivate));
}

// Has to run before a page naming this class is built. The created widget belongs to the parent it
// is given.
void RegisterMacroControl() {
  ui::CControlFactory::Instance().RegistControl(
      QString::fromLatin1(CMacroControlUI::kClassName),
      [](QWidget* parent) -> QWidget* { return new CMacroControlUI(parent); });
}

}  // namespace zova::input
