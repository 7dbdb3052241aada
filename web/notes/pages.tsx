// The notes workspace's pages of the route table. Each shows its placeholder until its own module
// is built.
import { useParams } from "react-router";
import { PlaceholderPage } from "../platform/ui/PlaceholderPage";

export { ActionsPage } from "./actions/ActionsPage";
export { ChatPage } from "./chat/ChatPage";
export { MemoriesPage } from "./memory/MemoriesPage";
export { NotePage } from "./note-page/NotePage";
export { TemplatesPage } from "./templates/TemplatesPage";

export const NotesListPage = () => <PlaceholderPage page="NotesListPage" title="Notes" />;
export const SharedNotesPage = () => (
  <PlaceholderPage page="SharedNotesPage" title="Shared with Me" />
);

export function SharedNotePage() {
  const { token } = useParams();
  return <PlaceholderPage page="SharedNotePage" title="Shared note" detail={token} />;
}
