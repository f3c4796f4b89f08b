import logoUrl from "./assets/ombrevale_official_logo_76.png";

/** The application root; the shell and its screens take its place later. */
export function App() {
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-6">
      <img src={logoUrl} alt="" width={96} height={96} className="rounded-3xl" />
      <h1 className="text-3xl font-medium tracking-[0.3em] text-slate-100">Ombrevale</h1>
    </main>
  );
}
