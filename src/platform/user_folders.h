// The per-user folders of the application on Linux, after the XDG base
// directory rules: application data (the vault and the stores beside it)
// under the data home, the key-protection master key under the config home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ombrevale {

// The application's identifier, the last component of both folders.
inline constexpr std::string_view kApplicationId = "systems.fennmoor.ombrevale";

// The environment values the folders depend on; nullopt for an unset one.
struct UserFolderEnvironment {
    std::optional<std::string> home;             // $HOME
    std::optional<std::string> xdg_data_home;    // $XDG_DATA_HOME
    std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
};

// $XDG_DATA_HOME/systems.fennmoor.ombrevale, or, when that variable is unset,
// empty or relative (the XDG rules ignore such values),
// $HOME/.local/share/systems.fennmoor.ombrevale. nullopt when the fallback is
// needed and HOME is unset, empty or relative.
std::optional<std::filesystem::path> application_data_folder(const UserFolderEnvironment& env);

// The same with $XDG_CONFIG_HOME and $HOME/.config.
std::optional<std::filesystem::path> key_protection_folder(const UserFolderEnvironment& env);

// Reads the three variables of the running process. An unset HOME is taken
// from the user's password-database entry, as shells do.
UserFolderEnvironment current_user_folder_environment();

}  // namespace ombrevale
