// The notes workspace's pages of the route table.
export { ActionsPage } from "./actions/ActionsPage";
export { ChatPage } from "./chat/ChatPage";
export { NotesListPage } from "./list/NotesListPage";
export { MemoriesPage } from "./memory/MemoriesPage";
export { NotePage } from "./note-page/NotePage";
export { SharedNotePage } from "./shared/SharedNotePage";
export { SharedNotesPage } from "./shared/SharedNotesPage";
export { TemplatesPage } from "./templates/TemplatesPage";
