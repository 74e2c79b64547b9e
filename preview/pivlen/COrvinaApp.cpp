#include "preview/pivlen/COrvinaApp.h"

#include <cstring>

#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/files/profile.h"

namespace {

COrvinaApp* g_current = nullptr;

// "-x…", or "/" with letters only ("/M"); an absolute path is no flag.
bool is_flag(const char* argument) {
  if (argument[0] == '-') return true;
  if (argument[0] != '/' || argument[1] == '\0') return false;
  for (const char* c = argument + 1; *c != '\0'; ++c) {
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z'))) return false;
  }
  return true;
}

}  // namespace

COrvinaApp::COrvinaApp(IPreviewWindowMaker* windows) : windows_(windows) { g_current = this; }

COrvinaApp::~COrvinaApp() {
  frame_.reset();
  doc_.reset();
  if (g_current == this) g_current = nullptr;
}

COrvinaApp* COrvinaApp::Current() { return g_current; }

bool COrvinaApp::MakeProfilePath(char* buffer) {
  if (buffer == nullptr) return false;
  char temp[MAX_PATH] = {};
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return false;
  std::string path(temp, n);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  path += "\\Marlet\\Marlet.ini";
  if (path.size() + 1 > MAX_PATH) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

const char* COrvinaApp::FileArgument(int argc, const char* const* argv) {
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0' && !is_flag(argv[i])) return argv[i];
  }
  return nullptr;
}

bool COrvinaApp::InitInstance(int argc, const char* const* argv) {
  char profile[MAX_PATH] = {};
  // Without a temporary folder the settings keep their defaults.
  if (MakeProfilePath(profile)) profile_path_ = profile;

  const char* file = FileArgument(argc, argv);
  // More than one argument after the program's name lifts the size limit.
  const bool size_limit = argc <= 2;
  doc_ = std::make_unique<COrvinaDoc>(profile_path_, size_limit);
  if (file == nullptr) return false;

  if (windows_ != nullptr) {
    frame_ = windows_->MakeMainWindow(*doc_, profile_path_);
    if (!frame_) return false;
  }
  if (OpenDocumentFile(file) == nullptr) {
    frame_.reset();
    return false;
  }
  if (frame_) {
    const int show = static_cast<int>(
        GetPrivateProfileIntA("WINDOWINFO", "WINDOWFLAG", 5, profile_path_.c_str()));
    frame_->ShowWindow(show);
    frame_->UpdateWindow();
  }
  return true;
}

int COrvinaApp::ExitInstance() {
  frame_.reset();
  doc_.reset();
  return print_flag_;
}

COrvinaDoc* COrvinaApp::OpenDocumentFile(const char* path) {
  if (!doc_ || path == nullptr) return nullptr;
  // The user's name for the file, wherever it lies: relative names start at
  // the current folder.
  std::string file = platform::user_file_path(path);
  if (file.empty()) file = path;
  if (!doc_->OnOpenDocument(file.c_str())) {
    if (windows_ != nullptr) windows_->ReportOpenFailure(file, doc_->GetOpenFailure());
    return nullptr;
  }
  // The views' first look at the newly opened file.
  doc_->UpdateAllViews();
  return doc_.get();
}

void COrvinaApp::OnAppAbout() {
  if (frame_) frame_->RunAboutBox();
}

void COrvinaApp::StartPrinting() {
  print_flag_ = PreviewExitPrint;
  if (frame_) frame_->PostClose();
}
