/*
 * Owns the pages and the splash screen, creating each on first request and running its Form_Load
 * right then, so one load handler may reach for another page. start() loads the first page, whose
 * load may already move on or end the program. end() hides every window once and then calls the
 * program's end hook.
 */
#include "pages/wizard.h"

#include "pages/form1.h"
#include "pages/form2.h"
#include "pages/form3.h"
#include "pages/form4.h"
#include "shell/splash.h"

namespace pages {

Wizard::Wizard(Services services) : services_(std::move(services)) {}

// The grids give their recordsets back before the pages that show them go.
Wizard::~Wizard() {
  form4_.reset();
  form3_.reset();
  form2_.reset();
  form1_.reset();
  splash_.reset();
}

void Wizard::start() {
  form1();
  if (ended_) return;
  // Form1's load may already have shown a later page; showing Form1 as well would leave two pages
  // up.
  const bool moved = (form2_ && form2_->isVisible()) || (form3_ && form3_->isVisible()) || (form4_ && form4_->isVisible());
  if (!moved) form1_->show();
}

Form1& Wizard::form1() {
  if (!form1_) {
    form1_ = std::make_unique<Form1>(*this);
    form1_->Form_Load();
  }
  return *form1_;
}

Form2& Wizard::form2() {
  if (!form2_) {
    form2_ = std::make_unique<Form2>(*this);
    form2_->Form_Load();
  }
  return *form2_;
}

Form3& Wizard::form3() {
  if (!form3_) {
    form3_ = std::make_unique<Form3>(*this);
    form3_->Form_Load();
  }
  return *form3_;
}

Form4& Wizard::form4() {
  if (!form4_) {
    form4_ = std::make_unique<Form4>(*this);
    form4_->Form_Load();
  }
  return *form4_;
}

shell::Splash& Wizard::splash() {
  if (!splash_) {
    splash_ = std::make_unique<shell::Splash>(*services_.settings, services_.programFolder);
    splash_->setPauseSeconds(services_.splashSeconds);
  }
  return *splash_;
}

bool Wizard::created(int page) const {
  switch (page) {
    case 1: return form1_ != nullptr;
    case 2: return form2_ != nullptr;
    case 3: return form3_ != nullptr;
    case 4: return form4_ != nullptr;
    default: return splash_ != nullptr;
  }
}

void Wizard::end() {
  if (ended_) return;
  // The flag is set before any window is hidden, so a call made while they are being hidden
  // returns at once.
  ended_ = true;
  QWidget* windows[] = {form1_.get(), form2_.get(), form3_.get(), form4_.get(), splash_.get()};
  for (QWidget* w : windows)
    if (w) w->hide();
  if (services_.endProgram) services_.endProgram();
}

}  // namespace pages
