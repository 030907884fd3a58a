// The screens of the program and the rule by which they hand over.
//
// Every screen is a procedure that prints, reads, acts on the tables (those
// that change records tell the store, store/store.h) and then names exactly
// one next screen. The runner starts that
// one; no screen ever calls another, so a session of any length runs in
// constant stack.
#pragma once

namespace screens {

enum class Screen {
  home,
  stu_operate,
  cou_operate,
  choose,
  statistic,
  input_stu,
  search_stu,
  search_stu_id,
  search_stu_name,
  show_stu,
  edit_stu,
  delete_stu,
  input_cou,
  search_cou,
  search_cou_id,
  search_cou_name,
  show_cou,
  edit_cou,
  delete_cou,
  end_of_run,  // not a screen: the run is over
};

}  // namespace screens
