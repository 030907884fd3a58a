# Sourced by the shell tests that need saved files of some size, as the
# program itself writes them (GBK, CR LF): `write_saved_files DIR STUDENTS
# COURSES` writes DIR/student.txt, course.txt and select.txt, with students
# S0000, S0001, ..., courses C00000, C00001, ..., and every student choosing
# every course, course by course: STUDENTS times COURSES selections.
write_saved_files() {
  local dir=$1 students=$2 courses=$3 course
  mkdir -p "$dir"
  {
    printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n'
    seq -f $'S%04g\t张三\t男\t19\t系\t班\t1\r' 0 $((students - 1))
  } | iconv -f UTF-8 -t GBK >"$dir/student.txt"
  {
    printf '代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n'
    seq -f $'C%05g\t课\t必修\t64\t4\t春\t\t0\r' 0 $((courses - 1))
  } | iconv -f UTF-8 -t GBK >"$dir/course.txt"
  {
    printf '学号\t课程号\r\n'
    for course in $(seq 0 $((courses - 1))); do
      seq -f "S%04g"$'\t'"$(printf 'C%05d' "$course")"$'\r' 0 $((students - 1))
    done
  } | iconv -f UTF-8 -t GBK >"$dir/select.txt"
}
