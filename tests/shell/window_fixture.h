// A test with the real main window: a temporary directory that is the
// current directory and holds the profile, a help engine that records its
// requests, and the message boxes captured.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/app_state.h"
#include "shell/gui_support.h"
#include "shell/main_window.h"
#include "support/temp_files.h"

namespace orv::test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    old_cwd_ = QDir::currentPath();
    setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.path("data").c_str(), 1);  // its Trash
    root_ = QDir::cleanPath(QString::fromStdString(dir_.path())).toStdString();
    QDir::setCurrent(QString::fromStdString(root_));
    window_ = std::make_unique<ui::MainWindow>(ProfileStore(), &help_);
    GetWinIniFile(state());
    state().zsDefPath = root_;
    window_->resize(900, 500);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    QDir::setCurrent(old_cwd_);
  }

  AppState& state() { return window_->state(); }
  // A key of section [ORV], or "<absent>".
  std::string Key(const std::string& key) {
    return state().profile.ReadKey("ORV", key).value_or("<absent>");
  }

  TempDir dir_;
  QString old_cwd_;
  std::string root_;  // the directory, without symbolic links
  RecordingHelp help_;
  CapturedMessages messages_;
  std::unique_ptr<ui::MainWindow> window_;
};

}  // namespace orv::test
