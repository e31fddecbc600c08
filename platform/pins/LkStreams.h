// Stream types: the marker interfaces pins carry, the stream registry with
// its per-type notification handlers, and the type-converter registry.
//
// A pin declares the stream types it carries, each with a submit function.
// A link between a source and a sink is allowed when both declare a common
// type; the first such type in the source's declaration order becomes the
// link's type. Delivering an operation over a link calls the sending pin's
// submit function for that type with the peer's stream interface as
// handler; a submit function usually forwards to the peer's notify entry
// (ILkStream::StreamNotify), which hands the operation to the peer's owner.
// A type declared without a submit function uses the handler registered for
// the type with LkRegisterStream / LkSetStreamNotificationHandler, and
// without one the operation goes straight to the peer's notify entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pins/LkOperations.h"
#include "platform/runtime/Interfaced.h"

namespace velmora {

class TLkBasicPin;

// The notify entry every pin offers to its peers.
class ILkStream : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A79B8A00-34D2-4C35-81D7-095D19FBB3E5}");
  // Hands an operation that arrived over a link of type ADataTypeID to the
  // pin's owner.
  virtual TLkNotifyResult StreamNotify(const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                                       TLkNotifyState AState) = 0;
};

// Root of the data streams.
class ILkDataStream : public virtual ILkStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1D0E1951-EB8D-4DE4-B988-C4C5B25B59F2}");
};

// Clock pulses and the clock-needed answers.
class ILkClockStream : public virtual ILkStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2D7EAE5A-7875-42C8-AA9B-13BAE4E5DB52}");
};

// A real value with its range (value, minimum, maximum).
class ILkRealRangedValueStream : public virtual ILkDataStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5321152D-744F-4376-A0AB-A84B68E657A6}");
};

// (sending pin, peer's stream interface, link type, operation, state).
using TLkSubmitFunction = std::function<TLkNotifyResult(TLkBasicPin* APin, ILkStream* AHandler,
                                                        const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                                                        TLkNotifyState AState)>;
using TLkStreamNotificationHandler = TLkSubmitFunction;

// ---- stream registry -----------------------------------------------------------
// Written during unit initialization and finalization; read from any thread.

// Registers a stream type (again: keeps its handler, updates the name).
void LkRegisterStream(const TGUID& AID, const std::string& AName);
// Sets (or with an empty handler clears) the notification handler of a
// registered stream type; registers the type when it is not yet.
void LkSetStreamNotificationHandler(const TGUID& AID, TLkStreamNotificationHandler AHandler);
void LkUnregisterStream(const TGUID& AID);
bool LkStreamRegistered(const TGUID& AID);
// Empty when the type is unknown or has no handler.
TLkStreamNotificationHandler LkStreamNotificationHandler(const TGUID& AID);
// The registered name, empty when unknown.
std::string LkStreamName(const TGUID& AID);

// ---- type-converter registry --------------------------------------------------

// A converter class: a reference-counted component that takes one stream
// type on its input pin and gives another on its output pin.
struct TLkTypeConverterClass {
  std::string Name;
  TGUID FromStream;
  TGUID ToStream;
  std::function<IntfPtr<IInterface>()> Create;
};

// Adds a converter class; one of the same name is replaced in place.
void LkRegisterTypeConverter(TLkTypeConverterClass AClass);
void LkUnregisterTypeConverter(const std::string& AName);
// The registered classes in registration order.
std::vector<TLkTypeConverterClass> LkTypeConverters();
// The first registered class converting AFrom into ATo; false when none.
bool LkFindTypeConverter(const TGUID& AFrom, const TGUID& ATo, TLkTypeConverterClass& AClass);
// A new converter of the first registered class converting AFrom into ATo;
// nil when none is registered.
IntfPtr<IInterface> LkCreateTypeConverter(const TGUID& AFrom, const TGUID& ATo);

}  // namespace velmora
