// The templates page's state: the loaded templates and preferences, live changes of the table,
// the filters and tabs, the drawer with its form, saving and deleting.
import { useEffect, useMemo, useState } from "react";
import { useAuth } from "../../platform/auth/AuthProvider";
import { useTableChannel } from "../services/table-channel";
import {
  checkedTemplate,
  emptyTemplateForm,
  filterTemplates,
  groupTemplates,
  NO_TEMPLATE_PREFS,
  presentCategories,
  sectionsToStore,
  sortTemplatesForDisplay,
  templateFormFields,
  type SummaryTemplate,
  type TemplateFormFields,
  type TemplatePrefs,
  type TemplateTab,
} from "./template-model";
import {
  createTemplate,
  deleteTemplate,
  loadTemplatePrefs,
  loadTemplates,
  TEMPLATES_LIMIT,
  toggleDefaultTemplate,
  toggleTemplateStar,
  updateTemplate,
} from "./template-service";

export const TEMPLATES_CHANNEL = "templates-updates";

export type DrawerMode = "view" | "edit" | "create";

type TemplateChange =
  | { eventType: "INSERT"; new: SummaryTemplate }
  | { eventType: "UPDATE"; new: SummaryTemplate }
  | { eventType: "DELETE"; old: { id?: string } };

/** A change of the table applied to the list of one user's visible templates. */
export function applyTemplateChange(
  templates: SummaryTemplate[],
  change: TemplateChange,
  userId: string,
): SummaryTemplate[] {
  if (change.eventType === "DELETE") {
    return templates.filter((template) => template.id !== change.old.id);
  }
  const row = checkedTemplate(change.new);
  const listed = templates.some((template) => template.id === row.id);
  if (change.eventType === "UPDATE") {
    return listed
      ? templates.map((template) => (template.id === row.id ? { ...template, ...row } : template))
      : templates;
  }
  const visible = row.user_id == null || row.user_id === userId;
  return visible && !listed ? [...templates, row] : templates;
}

export function useTemplatesPage() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [templates, setTemplates] = useState<SummaryTemplate[]>([]);
  const [prefs, setPrefs] = useState<TemplatePrefs>(NO_TEMPLATE_PREFS);
  const [search, setSearch] = useState("");
  const [tab, setTab] = useState<TemplateTab>("recommended");
  const [category, setCategory] = useState("all");
  const [loading, setLoading] = useState(true);
  const [drawerTemplate, setDrawerTemplate] = useState<SummaryTemplate | null>(null);
  const [mode, setMode] = useState<DrawerMode>("view");
  const [form, setForm] = useState<TemplateFormFields>(emptyTemplateForm);
  const [saving, setSaving] = useState(false);
  const [pendingDeleteId, setPendingDeleteId] = useState<string | null>(null);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    void Promise.all([loadTemplates(userId, TEMPLATES_LIMIT), loadTemplatePrefs(userId)]).then(
      ([rows, stored]) => {
        if (!current) return;
        if (rows) setTemplates(rows);
        if (stored) setPrefs(stored);
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [userId]);

  useTableChannel<SummaryTemplate>(
    TEMPLATES_CHANNEL,
    userId,
    { table: "summary_templates" },
    (payload) =>
      setTemplates((list) => applyTemplateChange(list, payload as TemplateChange, userId!)),
  );

  const groups = useMemo(
    () =>
      groupTemplates(
        sortTemplatesForDisplay(filterTemplates(templates, category, search), prefs),
        userId,
        prefs,
      ),
    [templates, category, search, prefs, userId],
  );
  const categories = useMemo(() => presentCategories(templates), [templates]);

  const openTemplate = (template: SummaryTemplate) => {
    setDrawerTemplate(template);
    setMode("view");
  };

  const editTemplate = (template: SummaryTemplate) => {
    setDrawerTemplate(template);
    setForm(templateFormFields(template));
    setMode("edit");
  };

  const startNewTemplate = () => {
    setDrawerTemplate(null);
    setMode("create");
    setForm(emptyTemplateForm());
  };

  const closeDrawer = () => {
    setDrawerTemplate(null);
    setMode("view");
  };

  const saveTemplate = async () => {
    if (!userId || form.name.trim() === "" || saving) return;
    setSaving(true);
    try {
      const fields = { ...form, sections: sectionsToStore(form.sections) };
      if (mode === "create") {
        const row = await createTemplate(userId, fields);
        if (row) {
          setTemplates((list) =>
            list.some((template) => template.id === row.id) ? list : [...list, row],
          );
          setDrawerTemplate(row);
          setMode("view");
        }
      } else if (mode === "edit" && drawerTemplate) {
        const values = await updateTemplate(drawerTemplate.id, fields);
        if (values) {
          const updated = { ...drawerTemplate, ...values };
          setTemplates((list) =>
            list.map((template) => (template.id === updated.id ? updated : template)),
          );
          setDrawerTemplate(updated);
          setMode("view");
        }
      }
    } finally {
      setSaving(false);
    }
  };

  const confirmDelete = async () => {
    const id = pendingDeleteId;
    if (!id) return;
    try {
      if (await deleteTemplate(id)) {
        setTemplates((list) => list.filter((template) => template.id !== id));
        if (drawerTemplate?.id === id) closeDrawer();
      }
    } finally {
      setPendingDeleteId(null);
    }
  };

  return {
    userId,
    loading,
    templates,
    prefs,
    search,
    setSearch,
    tab,
    setTab,
    category,
    setCategory,
    categories,
    groups,
    drawer: {
      template: drawerTemplate,
      mode,
      open: drawerTemplate !== null || mode === "create",
      form,
      setForm,
      saving,
    },
    openTemplate,
    editTemplate,
    startNewTemplate,
    closeDrawer,
    onEdit: () => {
      if (drawerTemplate) editTemplate(drawerTemplate);
    },
    onBackToView: () => setMode("view"),
    saveTemplate,
    toggleStar: (id: string) => userId && void toggleTemplateStar(userId, prefs, id, setPrefs),
    toggleDefault: (id: string) =>
      userId && void toggleDefaultTemplate(userId, prefs, id, setPrefs),
    pendingDeleteId,
    askDelete: setPendingDeleteId,
    cancelDelete: () => setPendingDeleteId(null),
    confirmDelete,
  };
}
