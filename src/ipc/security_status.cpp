/*
 * Builds the core's status report from its lock state, auto-lock policy and the key-protection
 * provider's label, then writes it as one compact JSON object. SecurityStatus::of fills the
 * fields, write_security_status emits them in declared order, and security_status_json runs that
 * writer over a fresh string.
 */
#include "ipc/security_status.h"

namespace ombrevale {

SecurityStatus SecurityStatus::of(LockState state, AutoLockPolicy policy, std::string_view label) {
    SecurityStatus status;
    status.state = state;
    status.os_secure_storage = std::string(label);
    // Derived from the same policy stored just below, so the seconds and the policy text always
    // agree in a status built here.
    status.auto_lock_seconds = ombrevale::auto_lock_seconds(policy);
    status.auto_lock_policy = policy;
    return status;
}

void write_security_status(json::Writer& writer, const SecurityStatus& status) {
    writer.begin_object();
    writer.key("state").string(lock_state_text(status.state));
    writer.key("native_boundary").boolean(status.native_boundary);
    writer.key("vault_protection").string(status.vault_protection);
    writer.key("os_secure_storage").string(status.os_secure_storage);
    writer.key("auto_lock_seconds").integer(status.auto_lock_seconds);
    writer.key("auto_lock_policy").string(auto_lock_policy_text(status.auto_lock_policy));
    writer.end_object();
}

std::string security_status_json(const SecurityStatus& status) {
    std::string out;
    json::Writer writer(out);
    write_security_status(writer, status);
    return out;
}

}  // namespace ombrevale
