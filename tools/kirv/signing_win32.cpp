// kirv.exe does not sign: the signer, osslsigncode, and the way it is started belong to
// the tool on Linux.
#include "tools/kirv/signing.h"

namespace kirv {

namespace {

void Refuse(const TSigning& signing) {
    if (signing.kind != TSigning::TKind::None)
        throw ESigning("kirv.exe does not sign: sign with kirv on Linux (--sign, --pkcs12 or --sign-command)");
}

}  // namespace

void CheckSigning(const TSigning& signing) { Refuse(signing); }

void SignFile(const TSigning& signing, const std::string&) { Refuse(signing); }

}  // namespace kirv
