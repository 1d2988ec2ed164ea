#include "platform/firebird/FbStatus.h"

#include "platform/firebird/FbClient.h"
#include "platform/firebird/FbTextCodec.h"

FbStatus::FbStatus(const FbClient& client)
    : client_(client)
    , status_(client.master()->getStatus())
    , wrapper_(status_)
{
}

FbStatus::~FbStatus()
{
    status_->dispose();
}

bool FbStatus::failed() const
{
    return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

FbError FbStatus::error(const FbTextCodec& codec) const
{
    const std::intptr_t* errors = wrapper_.getErrors();
    QStringList lines;
    for (const QByteArray& line : client_.interpret(errors))
        lines.append(codec.decode(line));
    const std::intptr_t gdsCode = errors[0] == isc_arg_gds ? errors[1] : 0;
    return FbError(FbError::joinLines(lines), client_.sqlCode(errors), gdsCode, client_.sqlState(errors));
}

void FbStatus::check(const FbTextCodec& codec) const
{
    if (failed())
        throw error(codec);
}
