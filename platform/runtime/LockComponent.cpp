#include "platform/runtime/LockComponent.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/runtime/BasicThread.h"

namespace velmora {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  auto tpl = name.find('<');
  auto colon = name.rfind("::", tpl == std::string::npos ? std::string::npos : tpl);
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

TLockComponent::TLockComponent(TLockComponent* AOwner)
    : FOwner(AOwner), FLock(CreateChangeNotifyLock()) {
  FLock->SetChangeProc([this] { DoChange(); });
  if (FOwner) {
    FOwner->InsertComponent(this);
    if (FOwner->IsDesigning()) SetState(TComponentStateFlag::csDesigning, true);
  }
}

TLockComponent::~TLockComponent() {
  // Reached only through Free(); the lock outlives nothing that uses it.
  FLock->SetChangeProc({});
}

void TLockComponent::AfterConstruction() {
  if (!IsDesigning() && !IsLoading()) ComponentInitialized(true);
}

void TLockComponent::ComponentInitialized(bool) {}

void TLockComponent::Free() {
  if (IsDestroying()) return;
  SetState(TComponentStateFlag::csDestroying, true);
  BeforeDestruction();
  // Owned components go first, the last created first.
  while (!FComponents.empty()) {
    TLockComponent* c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    c->Free();
  }
  if (FOwner) FOwner->RemoveComponent(this);
  FOwner = nullptr;
  delete this;
}

TLockComponent* TLockComponent::FindComponent(const std::string& name) const {
  for (auto* c : FComponents)
    if (c->FName == name) return c;
  return nullptr;
}

bool TLockComponent::IsLoading() const {
  for (const TLockComponent* c = this; c; c = c->FOwner)
    if (c->HasState(TComponentStateFlag::csLoading)) return true;
  return false;
}

void TLockComponent::SetDesigning(bool on) {
  SetState(TComponentStateFlag::csDesigning, on);
  for (auto* c : FComponents) c->SetDesigning(on);
}

void TLockComponent::BeginLoading() {
  SetState(TComponentStateFlag::csLoading, true);
  for (auto* c : FComponents) c->BeginLoading();
}

void TLockComponent::Loaded() {
  SetState(TComponentStateFlag::csLoading, false);
  if (!IsDesigning()) ComponentInitialized(false);
}

void TLockComponent::InsertComponent(TLockComponent* c) { FComponents.push_back(c); }

void TLockComponent::RemoveComponent(TLockComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it != FComponents.end()) FComponents.erase(it);
}

void TLockComponent::SetState(TComponentStateFlag f, bool on) {
  const auto bit = static_cast<std::uint32_t>(f);
  if (on)
    FState.fetch_or(bit, std::memory_order_acq_rel);
  else
    FState.fetch_and(~bit, std::memory_order_acq_rel);
}

// ---- TLockPersistent -------------------------------------------------------

TLockPersistent::TLockPersistent(TLockComponent* AOwnerProperty, IntfPtr<IChangeNotifyLock> ALock,
                                 std::function<void()> AOnChange)
    : FOwner(AOwnerProperty), FLock(std::move(ALock)), FOnChange(std::move(AOnChange)) {
  if (!FLock) FLock = CreateChangeNotifyLock();
}

void TLockPersistent::Assign(const TLockPersistent& source) {
  throw Exception(Format("Cannot assign a %s to a %s", ClassNameOf(typeid(source)), ClassNameOf(typeid(*this))));
}

// ---- collections -----------------------------------------------------------

TLockCollectionItem::TLockCollectionItem(TLockCollection* ACollection)
    : TLockPersistent(ACollection ? ACollection->OwnerComponent() : nullptr,
                      ACollection ? ACollection->LockIntf() : IntfPtr<IChangeNotifyLock>(), {}),
      FCollection(ACollection) {}

int TLockCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

TLockCollection::TLockCollection(TLockComponent* AOwner, IntfPtr<IChangeNotifyLock> ALock,
                                 std::function<void()> AOnChange, TItemFactory AFactory)
    : TLockPersistent(AOwner, std::move(ALock), std::move(AOnChange)), FFactory(std::move(AFactory)) {}

TLockCollection::~TLockCollection() = default;

int TLockCollection::Count() const {
  auto s = ReadLock();
  return static_cast<int>(FItems.size());
}

TLockCollectionItem* TLockCollection::GetItem(int index) const {
  auto s = ReadLock();
  if (index < 0 || index >= static_cast<int>(FItems.size()))
    throw ERangeError(Format("Index out of range = %u", static_cast<std::uint32_t>(index)));
  return FItems[index].get();
}

TLockCollectionItem* TLockCollection::AddItem() {
  TLockCollectionItem* item;
  {
    auto s = WriteLock();
    FItems.push_back(FFactory(this));
    item = FItems.back().get();
  }
  Changed();
  return item;
}

void TLockCollection::Delete(int index) {
  {
    auto s = WriteLock();
    if (index < 0 || index >= static_cast<int>(FItems.size()))
      throw ERangeError(Format("Index out of range = %u", static_cast<std::uint32_t>(index)));
    FItems.erase(FItems.begin() + index);
  }
  Changed();
}

void TLockCollection::Clear() {
  bool had;
  {
    auto s = WriteLock();
    had = !FItems.empty();
    FItems.clear();
  }
  if (had) Changed();
}

int TLockCollection::IndexOf(const TLockCollectionItem* item) const {
  auto s = ReadLock();
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::string ComponentThreadName(const TLockComponent* AOwner, const std::string& AThreadClass) {
  std::string owner;
  if (AOwner) owner = AOwner->Name().empty() ? AOwner->ClassName() : AOwner->Name();
  return MakeThreadName(owner, AThreadClass);
}

}  // namespace velmora
