// The toolkit's events: a method of an object (runtime/events.h), called with the
// control that raised the event as its sender.
//
//     btnContinue.OnClick = toolkit::Bind<&TfrmMain::btnContinueClick>(this);
#pragma once

#include "runtime/events.h"

namespace toolkit {

using runtime::Bind;
using runtime::TEvent;

}  // namespace toolkit
