#include "platform/pins/LkStreams.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace velmora {

namespace {

struct TStreamEntry {
  TGUID ID;
  std::string Name;
  TLkStreamNotificationHandler Handler;
};

struct TRegistry {
  std::shared_mutex Mutex;
  std::vector<TStreamEntry> Streams;
  std::vector<TLkTypeConverterClass> Converters;
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

TStreamEntry* FindEntry(std::vector<TStreamEntry>& list, const TGUID& id) {
  for (auto& e : list)
    if (e.ID == id) return &e;
  return nullptr;
}

}  // namespace

void LkRegisterStream(const TGUID& AID, const std::string& AName) {
  auto& r = Registry();
  std::unique_lock lock(r.Mutex);
  if (auto* e = FindEntry(r.Streams, AID))
    e->Name = AName;
  else
    r.Streams.push_back({AID, AName, {}});
}

void LkSetStreamNotificationHandler(const TGUID& AID, TLkStreamNotificationHandler AHandler) {
  auto& r = Registry();
  TLkStreamNotificationHandler old;
  {
    std::unique_lock lock(r.Mutex);
    if (auto* e = FindEntry(r.Streams, AID)) {
      old = std::exchange(e->Handler, std::move(AHandler));
    } else {
      r.Streams.push_back({AID, {}, std::move(AHandler)});
    }
  }
}

void LkUnregisterStream(const TGUID& AID) {
  auto& r = Registry();
  std::unique_lock lock(r.Mutex);
  std::erase_if(r.Streams, [&](const TStreamEntry& e) { return e.ID == AID; });
}

bool LkStreamRegistered(const TGUID& AID) {
  auto& r = Registry();
  std::shared_lock lock(r.Mutex);
  return FindEntry(r.Streams, AID) != nullptr;
}

TLkStreamNotificationHandler LkStreamNotificationHandler(const TGUID& AID) {
  auto& r = Registry();
  std::shared_lock lock(r.Mutex);
  auto* e = FindEntry(r.Streams, AID);
  return e ? e->Handler : TLkStreamNotificationHandler();
}

std::string LkStreamName(const TGUID& AID) {
  auto& r = Registry();
  std::shared_lock lock(r.Mutex);
  auto* e = FindEntry(r.Streams, AID);
  return e ? e->Name : std::string();
}

void LkRegisterTypeConverter(TLkTypeConverterClass AClass) {
  auto& r = Registry();
  std::unique_lock lock(r.Mutex);
  for (auto& c : r.Converters)
    if (c.Name == AClass.Name) {
      c = std::move(AClass);
      return;
    }
  r.Converters.push_back(std::move(AClass));
}

void LkUnregisterTypeConverter(const std::string& AName) {
  auto& r = Registry();
  std::unique_lock lock(r.Mutex);
  std::erase_if(r.Converters, [&](const TLkTypeConverterClass& c) { return c.Name == AName; });
}

std::vector<TLkTypeConverterClass> LkTypeConverters() {
  auto& r = Registry();
  std::shared_lock lock(r.Mutex);
  return r.Converters;
}

bool LkFindTypeConverter(const TGUID& AFrom, const TGUID& ATo, TLkTypeConverterClass& AClass) {
  auto& r = Registry();
  std::shared_lock lock(r.Mutex);
  for (const auto& c : r.Converters)
    if (c.FromStream == AFrom && c.ToStream == ATo) {
      AClass = c;
      return true;
    }
  return false;
}

IntfPtr<IInterface> LkCreateTypeConverter(const TGUID& AFrom, const TGUID& ATo) {
  TLkTypeConverterClass found;
  // Created outside the registry's lock: a converter's constructor may use
  // the registry itself.
  if (!LkFindTypeConverter(AFrom, ATo, found) || !found.Create) return nullptr;
  return found.Create();
}

}  // namespace velmora
