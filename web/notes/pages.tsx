// The notes workspace's pages of the route table. Each shows its placeholder until its own module
// is built.
import { useParams } from "react-router";
import { PlaceholderPage } from "../platform/ui/PlaceholderPage";

export { ActionsPage } from "./actions/ActionsPage";
export { ChatPage } from "./chat/ChatPage";
export { NotesListPage } from "./list/NotesListPage";
export { MemoriesPage } from "./memory/MemoriesPage";
export { TemplatesPage } from "./templates/TemplatesPage";

export const SharedNotesPage = () => (
  <PlaceholderPage page="SharedNotesPage" title="Shared with Me" />
);

export function NotePage() {
  const { id } = useParams();
  return <PlaceholderPage page="NotePage" title="Note" detail={id} />;
}

export function SharedNotePage() {
  const { token } = useParams();
  return <PlaceholderPage page="SharedNotePage" title="Shared note" detail={token} />;
}
