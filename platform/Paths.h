#pragma once
// File names as the suite's code writes them (GBK, often with the original's
// Windows forms: "mapabc\\mapabc.html", "%sQuillon.exe", "D:\\wap\\") and as the
// Linux file system takes them (UTF-8, '/', no drive letters, no ".exe").
#include <filesystem>
#include <string>
#include <string_view>

namespace paths {

// The program folder, as GBK text, without a trailing separator: the folder the
// program reads its files from and writes its settings, logs, task lists and
// downloads into, as the original does beside its executable. It is the install
// folder while this user may write there; otherwise the user's copy of it
// (UserProgramFolder), brought up to date at the first call. Empty when the
// executable's folder cannot be read.
std::string ProgramFolder();
// A folder of this user's alone at `path` (made with mode 0700, or an existing real
// folder this user owns, closed to others): `path` itself, or, where someone else
// made it or a link stands there, a fresh folder beside it (path-XXXXXX), so that
// nobody else's files are read and nothing is written through another's link.
std::string PrivateFolder(const std::string& path);
// Why the program has no folder it may write: the user's copy that could not be
// made, with the system's reason ("/home/u/.local/state/OrvekSuite/usr_lib_orvek-suite
// (Permission denied)"), when the install folder is read only to this user; empty
// when the program folder is writable.
std::string ProgramFolderProblem();
// The folder of the running executable itself (GBK), writable or not.
std::string InstallFolder();
// The user's copy of an install folder: <XDG state>/OrvekSuite/<the folder's path,
// '/' as '_'>. Its folders are folders of its own, its files links to the install
// folder's, except the settings files (.dat .ini .xml .txt), which are copies taken
// when missing, so that the user's changes stay. Links to files that are gone are
// removed. Empty when it cannot be made.
std::string UserProgramFolder(std::string_view installFolder);
// Whether this process can create a file in the folder.
bool FolderWritable(std::string_view gbkFolder);
// The running executable's file name (GBK), e.g. "Orvek".
std::string ProgramFileName();

// The one mapping from the original's path forms to ours, on GBK text:
// - backslashes become '/', stepping over double-byte characters whose trail byte is '\\';
// - a drive root "X:\\" becomes the folder set for that drive (DriveFolder);
// - a program name ending in ".exe" (any case) loses the extension.
// Relative paths stay relative.
std::string MapWindowsPath(std::string_view path);

// The file-system path of a GBK path: mapped as above, converted to UTF-8, and, where
// the file does not exist under that exact name, the existing entries of the path
// matched without regard to ASCII case (a file named "Config.DAT" answers for
// "config.dat"). A path that exists in no case comes back mapped and converted.
std::filesystem::path ToFsPath(std::string_view gbkPath);
// A file-system path back to GBK text.
std::string FromFsPath(const std::filesystem::path& path);

// Joins a folder and a name with one '/'.
std::string Join(std::string_view folder, std::string_view name);

// The folder that stands for a drive letter of the original ("D:\\3G视频监控\\").
// It is a setting: [Drives] <letter> in "drives.ini" of the suite's configuration
// folder; by default <data folder>/drive_<letter>. SetDriveFolder overrides it for
// this process (tests).
std::string DriveFolder(char letter);
void SetDriveFolder(char letter, std::string_view folder);
// Whether the drive has a root folder: it exists, or it is configured and can be made.
bool DriveExists(char letter);

// A folder to save into, for a folder that stands as a default or in a stored
// setting in the original's form: a Windows drive path ("C:\\", "D:\\报表\\") stands
// for the user's documents folder, with the part after the drive under it, and
// that folder is created when missing. Any other path comes back as it is.
std::string UserFolderFor(std::string_view gbkPath);
// The user's documents folder (XDG), GBK.
std::string DocumentsFolder();

// The user's configuration, data and state folders of the suite (XDG), created on
// demand.
std::string ConfigFolder();
std::string DataFolder();
std::string StateFolder();

bool FileExists(std::string_view gbkPath);
bool FolderExists(std::string_view gbkPath);
bool CreateFolders(std::string_view gbkPath);

}  // namespace paths
