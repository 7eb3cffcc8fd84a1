# The task form and its editor: the draft (merging edits with the store), subtask rows,
# category choices, priority options, and the form's views.
moxiwell_sources(
  draft_merge.h draft_merge.cpp
  task_draft.h task_draft.cpp
  subtask_model.h subtask_model.cpp
  category_choices.h category_choices.cpp
  form_look.h form_look.cpp
)
moxiwell_qml(
  TaskEditor.qml
  TaskFields.qml
  FormTitleField.qml
  FormNotesField.qml
  FormSubtasks.qml
  FormSubtaskRow.qml
  FormActionRow.qml
  FormCategoryButton.qml
  FormRoundButton.qml
  CategoryGrid.qml
  CategoryGridChip.qml
  PriorityPicker.qml
  CheckBox.qml
  Tick.qml
)
