#include "shell/pages/device_profile_ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <utility>

#include "platform/debug_sink.h"
#include "shell/pages/profile_seams.h"
#include "ui/builder.h"
#include "ui/notify.h"
#include "ui/window.h"

namespace zova {
namespace {

constexpr int kRowHeight = 30;

bool NameIs(const QWidget* w, const char* name) {
  return w && w->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString ToQString(const std::string& s) {
  return QString::fromStdString(s);
}

ProfileOpResult NotLoaded() {
  ProfileOpResult r;
  r.status = ProfileOpStatus::kNoSelection;
  return r;
}

ProfileSelectionDelay::Clock::time_point Now() {
  return ProfileSelectionDelay::Clock::now();
}

}  // namespace

CDeviceProfileUI::CDeviceProfileUI(QWidget* parent)
    : QWidget(parent),
      file_dialog_(std::make_shared<QtProfileFileDialog>()),
      message_box_(std::make_shared<ShellProfileMessageBox>()),
      timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  // Qt's default coarse timer may be off by 5 percent, about 20 ms on a 400 ms wait.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] { OnSelectionTimer(); });
}

CDeviceProfileUI::~CDeviceProfileUI() = default;

QComboBox* CDeviceProfileUI::Combo() const {
  return ui::WindowImplBase::FindSubControlByName<QComboBox>(
      this, QStringLiteral("device_profile_combo"));
}

QLineEdit* CDeviceProfileUI::NameEdit() const {
  return ui::WindowImplBase::FindSubControlByName<QLineEdit>(
      this, QStringLiteral("device_profile_name_edit"));
}

void CDeviceProfileUI::SetFileDialog(std::shared_ptr<IProfileFileDialog> dialog) {
  // Null is ignored, which keeps the pointer usable without a check in the actions below.
  if (dialog) file_dialog_ = std::move(dialog);
}

void CDeviceProfileUI::SetMessageBox(std::shared_ptr<IProfileMessageBox> box) {
  if (box) message_box_ = std::move(box);
}

void CDeviceProfileUI::SetActiveProfileChanged(std::function<void(const ProfileChange&)> callback) {
  on_change_ = std::move(callback);
}

void CDeviceProfileUI::SetOptionTabScope(QWidget* scope) {
  tab_scope_ = scope;
}

void CDeviceProfileUI::Init(std::unique_ptr<CProfileList> list, int device_type) {
  timer_->stop();
  delay_ = ProfileSelectionDelay();
  device_type_ = device_type;
  list_ = std::move(list);
  FillCombo();
  ShowSelection();
  ApplyOptionTabs();
}

bool CDeviceProfileUI::Reload() {
  if (!list_) return false;
  // As in Init, a waiting row number must not outlive the list it was taken from.
  timer_->stop();
  delay_ = ProfileSelectionDelay();
  const bool ok = list_->Load();
  FillCombo();
  ShowSelection();
  return ok;
}

void CDeviceProfileUI::FillCombo() {
  QComboBox* combo = Combo();
  if (!combo || !list_) return;
  // Adding the first item to an empty combo makes row 0 current; the guard keeps that from passing
  // for a user's choice.
  ui::NotifyGuard guard(combo);
  combo->clear();
  for (const std::string& name : list_->Names()) {
    // Profile names are the user's own text, never language keys.
    const QString text = ToQString(name);
    // The name is stored as text and as item data, so Rename has to change both.
    combo->addItem(text, text);
    // Only the height is prescribed; the width is left at 0.
    combo->setItemData(combo->count() - 1, QSize(0, kRowHeight), Qt::SizeHintRole);
  }
}

void CDeviceProfileUI::ShowSelection() {
  if (!list_) return;
  const int index = list_->SelectedIndex();
  if (QComboBox* combo = Combo()) {
    ui::NotifyGuard guard(combo);
    combo->setCurrentIndex(index);
  }
  SetNameEditText(ToQString(list_->NameAt(index)));
}

void CDeviceProfileUI::ApplyOptionTabs() {
  QWidget* scope = tab_scope_.data();
  // The scope is a QPointer, so a destroyed widget reads as null and the lookup falls back to the
  // owner's root, then to the top-level window.
  if (!scope) {
    ui::WindowImplBase* owner = ui::WindowImplBase::OwnerOf(this);
    scope = owner && owner->GetRoot() ? owner->GetRoot() : window();
  }
  const OptionTabVisibility tabs = CProfileList::OptionTabs(device_type_);
  // Hiding comes first, so a name in both lists ends up visible. Tabs the layout lacks are
  // skipped.
  for (const std::string& name : tabs.hidden) {
    if (QWidget* tab = ui::WindowImplBase::FindSubControlByName(scope, ToQString(name)))
      tab->setVisible(false);
  }
  for (const std::string& name : tabs.shown) {
    if (QWidget* tab = ui::WindowImplBase::FindSubControlByName(scope, ToQString(name)))
      tab->setVisible(true);
  }
}

// ---------------------------------------------------------------- notifications

bool CDeviceProfileUI::HandleNotify(const ui::TNotifyUI& msg) {
  QWidget* sender = msg.pSender;
  // Refuses controls of another page's profile area, which carry the same names.
  if (!sender || !isAncestorOf(sender)) return false;
  if (msg.sType == QLatin1String(ui::kNotifyItemSelect)) {
    if (sender != Combo()) return false;
    OnComboSelect(static_cast<QComboBox*>(sender)->currentIndex());
    return true;
  }
  if (msg.sType != QLatin1String(ui::kNotifyClick)) return false;
  static const struct {
    const char* name;
    void (CDeviceProfileUI::*action)();
  } kButtons[] = {
      {"device_add_btn", &CDeviceProfileUI::OnAdd},
      {"device_sub_btn", &CDeviceProfileUI::OnDelete},
      {"device_copy_btn", &CDeviceProfileUI::OnCopy},
      {"device_reset_btn", &CDeviceProfileUI::OnReset},
      {"device_import_btn", &CDeviceProfileUI::OnImport},
      {"device_export_btn", &CDeviceProfileUI::OnExport},
      {"device_profile_edit_save_btn", &CDeviceProfileUI::OnRename},
      {"profile_fun_spread_btn", &CDeviceProfileUI::OnSpread},
  };
  for (const auto& button : kButtons) {
    if (NameIs(sender, button.name)) {
      (this->*button.action)();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- selection

void CDeviceProfileUI::OnComboSelect(int index) {
  if (!list_ || index < 0 || index >= list_->Count()) return;
  // Each choice replaces the waiting one and restarts the timer: with choices at 0, 150 and 300
  // ms, only the last is applied, at about 700 ms.
  delay_.Request(index, Now());
  timer_->start(static_cast<int>(ProfileSelectionDelay::kDelay.count()));
}

void CDeviceProfileUI::OnSelectionTimer() {
  if (std::optional<int> index = delay_.Due(Now())) {
    // Both the identifier and the row must match before the choice is dropped as already active.
    if (list_ && list_->IdentifierAt(*index) == list_->ActiveIdentifier() &&
        *index == list_->SelectedIndex()) {
      return;  // the active profile chosen again: nothing to apply
    }
    Activate(*index, ProfileChange::Reason::kSelected);
  } else if (delay_.Pending()) {
    timer_->start(5);  // woke a little early
  }
}

// Without this, a button pressed within the delay would act on the previous profile while the
// combo already shows the new one.
void CDeviceProfileUI::FlushPendingSelection() {
  if (!delay_.Pending()) return;
  timer_->stop();
  // Asking with a time 400 ms ahead makes any choice count as rested: one made 100 ms ago looks
  // 500 ms old.
  if (std::optional<int> index = delay_.Due(Now() + ProfileSelectionDelay::kDelay)) {
    if (list_ && *index != list_->SelectedIndex())
      Activate(*index, ProfileChange::Reason::kSelected);
  }
}

bool CDeviceProfileUI::Select(int index) {
  if (!list_ || index < 0 || index >= list_->Count()) return false;
  const bool ok = list_->Select(index);
  // Runs on failure too, so the widgets show what the list holds, not what was asked for.
  ShowSelection();
  return ok;
}

void CDeviceProfileUI::Activate(int index, ProfileChange::Reason reason) {
  if (!list_) return;
  // A reset keeps the same profile active, so there is nothing to select.
  if (reason == ProfileChange::Reason::kSelected) {
    if (!Select(index)) debug_line("profile selection could not be stored");
  }
  if (!on_change_) return;
  ProfileChange change;
  change.reason = reason;
  // Read back from the list, not taken from `index`: when storing the selection failed, the owner
  // is still called and must get the list's actual state.
  change.index = list_->SelectedIndex();
  change.name = list_->NameAt(change.index);
  change.identifier = list_->ActiveIdentifier();
  change.document = ActiveDocument();
  on_change_(change);
}

// ---------------------------------------------------------------- operations

ProfileOpResult CDeviceProfileUI::Add() {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Add();
  if (r.ok()) {
    // The combo needs the new row before Activate can make it current.
    FillCombo();
    Activate(r.index, ProfileChange::Reason::kSelected);
  }
  return r;
}

// The owner is not called: the copy only adds a row, and the selection is shown again because
// refilling the combo lost it.
ProfileOpResult CDeviceProfileUI::Copy() {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Copy();
  if (r.ok()) {
    FillCombo();
    ShowSelection();
  }
  return r;
}

ProfileOpResult CDeviceProfileUI::Delete() {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Delete();
  if (r.ok()) {
    FillCombo();
    // After a deletion r.index is the row of the profile that takes over, and the owner is told to
    // load it.
    Activate(r.index, ProfileChange::Reason::kSelected);
  }
  return r;
}

ProfileOpResult CDeviceProfileUI::Rename(const QString& name) {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Rename(name.toStdString());
  if (r.ok()) {
    // One row is changed in place, so the combo keeps its selection. The text comes from r.name,
    // the name the list reports, not from the argument.
    if (QComboBox* combo = Combo(); combo && r.index >= 0 && r.index < combo->count()) {
      ui::NotifyGuard guard(combo);
      combo->setItemText(r.index, ToQString(r.name));
      combo->setItemData(r.index, ToQString(r.name));
    }
    SetNameEditText(ToQString(r.name));
  }
  return r;
}

ProfileOpResult CDeviceProfileUI::Reset() {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Reset();
  // No widget is refreshed; the kReset reason tells the owner that the same profile has a new
  // document.
  if (r.ok()) Activate(r.index, ProfileChange::Reason::kReset);
  return r;
}

ProfileOpResult CDeviceProfileUI::Import(const std::filesystem::path& path) {
  if (!list_) return NotLoaded();
  ProfileOpResult r = list_->Import(path);
  if (r.ok()) {
    FillCombo();
    ShowSelection();
  }
  return r;
}

ProfileOpResult CDeviceProfileUI::Export(const std::filesystem::path& path) {
  if (!list_) return NotLoaded();
  return list_->Export(path);
}

// ---------------------------------------------------------------- user actions

QWidget* CDeviceProfileUI::DialogParent() {
  return window();
}

bool CDeviceProfileUI::Ask(const char* key) {
  // Questions pass 1 as the last argument and plain messages 0; any answer other than 1 counts as
  // refusal.
  return message_box_->Show(DialogParent(), QLatin1String(key), 1) == 1;
}

void CDeviceProfileUI::ShowResult(const ProfileOpResult& result) {
  const char* key = nullptr;
  // The list's own key wins. Without one, only a failed write is reported, and any other status
  // passes silently, so callers handle the ones that need their own text.
  if (!result.message_key.empty()) {
    message_box_->Show(DialogParent(), ToQString(result.message_key), 0);
    return;
  }
  if (result.status == ProfileOpStatus::kWriteFailed) key = kMsgProfileWriteFailed;
  if (key) message_box_->Show(DialogParent(), QLatin1String(key), 0);
}

void CDeviceProfileUI::OnAdd() {
  FlushPendingSelection();
  if (!list_) return;
  // A full list is refused before asking, so the user is not asked for something impossible.
  if (list_->Count() >= kMaxProfiles) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileLimit), 0);
    return;
  }
  if (!Ask(kAskAddProfile)) return;
  ShowResult(Add());
}

void CDeviceProfileUI::OnCopy() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  if (list_->Count() >= kMaxProfiles) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileLimit), 0);
    return;
  }
  if (!Ask(kAskCopyProfile)) return;
  ShowResult(Copy());
}

void CDeviceProfileUI::OnDelete() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  // Checked before asking, like the profile limit in OnAdd.
  if (list_->Count() <= 1) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileLastOne), 0);
    return;
  }
  if (!Ask(kAskDeleteProfile)) return;
  ShowResult(Delete());
}

void CDeviceProfileUI::OnRename() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  const QString text = GetNameEditText();
  if (text.isEmpty()) return;  // nothing typed: nothing to do
  ShowResult(Rename(text));
}

void CDeviceProfileUI::OnReset() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  if (!Ask(kAskResetProfile)) return;
  ShowResult(Reset());
}

void CDeviceProfileUI::OnImport() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  if (list_->Count() >= kMaxProfiles) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileLimit), 0);
    return;
  }
  const std::optional<std::filesystem::path> path =
      file_dialog_->GetOpenPath(DialogParent(), QLatin1String(kProfileFilterName));
  // No path means the dialog was left without a choice, which needs no message.
  if (!path || path->empty()) return;
  const ProfileOpResult r = Import(*path);
  // Handled here because ShowResult has no text of its own for this status.
  if (r.status == ProfileOpStatus::kIgnored) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileNotProfile), 0);
    return;
  }
  ShowResult(r);
}

void CDeviceProfileUI::OnExport() {
  FlushPendingSelection();
  if (!list_ || list_->SelectedIndex() < 0) return;
  // The suggestion is the list's name, not unsaved text in the name edit.
  const QString suggested = ToQString(list_->NameAt(list_->SelectedIndex())) + ".json";
  const std::optional<std::filesystem::path> path =
      file_dialog_->GetSavePath(DialogParent(), QLatin1String(kProfileFilterName), suggested);
  if (!path || path->empty()) return;
  const ProfileOpResult r = Export(*path);
  if (r.status == ProfileOpStatus::kDocumentMissing) {
    message_box_->Show(DialogParent(), QLatin1String(kMsgProfileMissing), 0);
    return;
  }
  ShowResult(r);
}

void CDeviceProfileUI::OnSpread() {
  if (QWidget* row =
          ui::WindowImplBase::FindSubControlByName(this, QStringLiteral("profile_fun_layout"))) {
    // isHidden reads the row's own flag; isVisible would also be false while a parent is hidden,
    // and the toggle would then go wrong.
    row->setVisible(row->isHidden());
  }
}

// ---------------------------------------------------------------- state

int CDeviceProfileUI::GetSelectedIndex() const {
  const QComboBox* combo = Combo();
  return combo ? combo->currentIndex() : -1;
}

QString CDeviceProfileUI::GetNameEditText() const {
  const QLineEdit* edit = NameEdit();
  return edit ? edit->text() : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
  if (QLineEdit* edit = NameEdit()) {
    // Keeps text set by the program from being reported as typing.
    ui::NotifyGuard guard(edit);
    edit->setText(text);
  }
}

std::string CDeviceProfileUI::ActiveIdentifier() const {
  return list_ ? list_->ActiveIdentifier() : std::string();
}

std::filesystem::path CDeviceProfileUI::ActiveDocument() const {
  return list_ ? list_->ActiveDocument() : std::filesystem::path();
}

// Has to run before a layout using the element is built. The parent widget owns the control
// created here.
void RegisterDeviceProfileControl() {
  ui::CControlFactory::Instance().RegistControl(
      QString::fromLatin1(CDeviceProfileUI::kClassName),
      [](QWidget* parent) -> QWidget* { return new CDeviceProfileUI(parent); });
}

}  // namespace zova
