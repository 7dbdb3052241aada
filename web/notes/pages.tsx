// The notes workspace's pages of the route table. Each shows its placeholder until its own module
// is built.
import { PlaceholderPage } from "../platform/ui/PlaceholderPage";

export { ActionsPage } from "./actions/ActionsPage";
export { ChatPage } from "./chat/ChatPage";
export { MemoriesPage } from "./memory/MemoriesPage";
export { NotePage } from "./note-page/NotePage";
export { SharedNotePage } from "./shared/SharedNotePage";
export { SharedNotesPage } from "./shared/SharedNotesPage";
export { TemplatesPage } from "./templates/TemplatesPage";

export const NotesListPage = () => <PlaceholderPage page="NotesListPage" title="Notes" />;
