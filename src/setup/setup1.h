#pragma once
// The setup window: its controls, its six handlers, and the two strings of the installation.
#include <ui/application.h>
#include <ui/directory_list_box.h>
#include <ui/drive_combo_box.h>
#include <ui/edit.h>
#include <ui/form.h>
#include <ui/image.h>
#include <ui/label.h>
#include <ui/speed_button.h>

#include <string>

class TForm1 : public ui::TForm {
 public:
  explicit TForm1(ui::TApplication& application);

  ui::TSpeedButton* SpeedButton1 = nullptr;
  ui::TSpeedButton* SpeedButton2 = nullptr;
  ui::TImage* Image1 = nullptr;
  ui::TDirectoryListBox* DirectoryListBox1 = nullptr;
  ui::TDriveComboBox* DriveComboBox1 = nullptr;
  ui::TLabel* Label1 = nullptr;
  ui::TEdit* Edit1 = nullptr;
  ui::TLabel* Label2 = nullptr;

  void SpeedButton2Click(ui::TObject* Sender);
  void SpeedButton1Click(ui::TObject* Sender);
  void DriveComboBox1Change(ui::TObject* Sender);
  void DirectoryListBox1Change(ui::TObject* Sender);
  void FormCreate(ui::TObject* Sender);
  void FormDestroy(ui::TObject* Sender);
};

extern TForm1* Form1;

// The folder the kit was started from, as recorded when the window was created.
extern std::wstring SourceDir;
// The unpacker's command line, built by Unpack and launched when the window is destroyed.
extern std::wstring UnpackCommand;
