-- Moxiwell's synchronised tables on a hosted backend (Supabase: PostgreSQL with its auth
-- schema, served through its REST interface). Run this whole file once in the project's
-- SQL editor; running it again changes nothing.
--
-- Each table holds the columns the program synchronises, in the types of its local store
-- (times are milliseconds since 1970 UTC as bigint; a subtask's done is a boolean), plus:
--   user_id     the owner; filled from the signed-in user, removed with that user;
--   deleted_at  null for a live row, else the deletion time (rows are never removed);
--   synced_at   the time of the row's last write, set here on every write; the program
--               pulls by it, so it must grow with each write.
-- No check is stricter than the local store's: a row the backend refuses stops its
-- table's upload on every pass.

create table if not exists public.projects (
  id         text not null,
  user_id    uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name       text not null,
  color      text not null,
  icon       text not null default 'folder.fill',
  species    text not null,
  created_at bigint not null,
  updated_at bigint not null default 0,
  deleted_at bigint,
  synced_at  timestamptz not null default clock_timestamp(),
  primary key (user_id, id)
);

create table if not exists public.tasks (
  id            text not null,
  user_id       uuid not null default auth.uid() references auth.users (id) on delete cascade,
  project_id    text,
  title         text not null,
  notes         text not null default '',
  effort        bigint not null check (effort in (1, 2, 3)),
  priority      bigint not null default 2 check (priority in (1, 2, 3)),
  created_at    bigint not null,
  completed_at  bigint,
  due_at        bigint,
  remind_before bigint,
  repeat        text,
  updated_at    bigint not null default 0,
  deleted_at    bigint,
  synced_at     timestamptz not null default clock_timestamp(),
  primary key (user_id, id)
);

create table if not exists public.subtasks (
  id         text not null,
  user_id    uuid not null default auth.uid() references auth.users (id) on delete cascade,
  task_id    text not null,
  title      text not null,
  done       boolean not null default false,
  position   bigint not null,
  updated_at bigint not null default 0,
  deleted_at bigint,
  synced_at  timestamptz not null default clock_timestamp(),
  primary key (user_id, id)
);

create table if not exists public.task_groups (
  id         text not null,
  user_id    uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name       text not null,
  task_ids   text not null default '[]',
  created_at bigint not null,
  updated_at bigint not null default 0,
  deleted_at bigint,
  synced_at  timestamptz not null default clock_timestamp(),
  primary key (user_id, id)
);

-- synced_at is the server's clock at each insert and update, whatever the client sent.
create or replace function public.stamp_synced_at() returns trigger
language plpgsql set search_path = '' as $$
begin
  new.synced_at := clock_timestamp();
  return new;
end;
$$;

-- Per table: the key, the write stamp, the pull's index, and each user's access to their own
-- rows (read, add, change; never delete, never another user's rows). A row is keyed by its
-- owner and its id, so that a computer whose rows went to one account can give the same rows
-- to the next account it signs in to (the program upserts on (user_id, id)); tables made with
-- the id alone as key are moved to that key.
do $$
declare
  t text;
begin
  foreach t in array array['projects', 'tasks', 'subtasks', 'task_groups'] loop
    if exists (select 1 from pg_index i
               where i.indrelid = format('public.%I', t)::regclass and i.indisprimary
                 and i.indnatts = 1) then
      execute format('alter table public.%I drop constraint %I, add primary key (user_id, id)',
                     t, t || '_pkey');
    end if;
    execute format('create or replace trigger stamp_synced_at before insert or update on public.%I '
                   'for each row execute function public.stamp_synced_at()', t);
    execute format('create index if not exists %I on public.%I (user_id, synced_at, id)',
                   t || '_pull', t);
    execute format('alter table public.%I enable row level security', t);
    execute format('grant select, insert, update on public.%I to authenticated', t);
    execute format('drop policy if exists "own rows: select" on public.%I', t);
    execute format('create policy "own rows: select" on public.%I for select to authenticated '
                   'using ((select auth.uid()) = user_id)', t);
    execute format('drop policy if exists "own rows: insert" on public.%I', t);
    execute format('create policy "own rows: insert" on public.%I for insert to authenticated '
                   'with check ((select auth.uid()) = user_id)', t);
    execute format('drop policy if exists "own rows: update" on public.%I', t);
    execute format('create policy "own rows: update" on public.%I for update to authenticated '
                   'using ((select auth.uid()) = user_id) with check ((select auth.uid()) = user_id)', t);
  end loop;
end;
$$;

-- Deletes the signed-in user's account: the user, their identities and sessions, and (by
-- the cascade above) every row of theirs. Runs with its owner's rights, since users may
-- not touch auth.users themselves; it only ever deletes the caller.
create or replace function public.delete_my_account() returns void
language plpgsql security definer set search_path = '' as $$
begin
  delete from auth.users where id = auth.uid();
end;
$$;

revoke execute on function public.delete_my_account() from public, anon;
grant execute on function public.delete_my_account() to authenticated;
