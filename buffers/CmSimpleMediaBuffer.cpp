#include "buffers/CmSimpleMediaBuffer.h"

#include "platform/runtime/SysUtils.h"

namespace velmora {

bool TCmTimeStamp::GetAvailable() { return FIntBuffer->GetAvailable(); }
void TCmTimeStamp::SetAvailable(bool AValue) { FIntBuffer->SetAvailable(AValue); }
std::int64_t TCmTimeStamp::GetBeginTime() { return FIntBuffer->GetBeginTime(); }
void TCmTimeStamp::SetBeginTime(std::int64_t AValue) { FIntBuffer->SetBeginTime(AValue); }
std::int64_t TCmTimeStamp::GetEndTime() { return FIntBuffer->GetEndTime(); }
void TCmTimeStamp::SetEndTime(std::int64_t AValue) { FIntBuffer->SetEndTime(AValue); }

TCmMediaBuffer::TCmMediaBuffer(const IntfPtr<IWvData>& AOther, TWvSmartBuffer* ADataContainer, std::uint32_t ASize)
    : TWvGenericBuffer(AOther, ADataContainer, ASize) {
  VELMORA_ASSERT(dynamic_cast<TCmSmartMediaBuffer*>(ADataContainer) != nullptr);
  FTimeStamp = IntfPtr<ICmTimeStamp>(new TCmTimeStamp(this));
}

bool TCmMediaBuffer::AcceptsContainer(TWvSmartBuffer* AContainer) const {
  return dynamic_cast<TCmSmartMediaBuffer*>(AContainer) != nullptr;
}

}  // namespace velmora
